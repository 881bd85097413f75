// Web storage that never throws: a storage that cannot be read gives an empty value, and a
// write that fails is dropped (the value then lasts only as long as the page holds it).

function area(kind) {
  try {
    return kind === 'session' ? window.sessionStorage : window.localStorage;
  } catch {
    return null;
  }
}

export function readStored(key, kind = 'local') {
  try {
    return area(kind)?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeStored(key, value, kind = 'local') {
  try {
    area(kind)?.setItem(key, value);
  } catch {
    // Ignored on purpose: storage is a convenience, never a requirement.
  }
}

export function removeStored(key, kind = 'local') {
  try {
    area(kind)?.removeItem(key);
  } catch {
    // As above.
  }
}

export function readStoredJson(key, kind = 'local') {
  const text = readStored(key, kind);
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

export function writeStoredJson(key, value, kind = 'local') {
  writeStored(key, JSON.stringify(value), kind);
}
