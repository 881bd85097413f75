// Paths inside a library: always relative, "/"-separated, never leaving the library.

export function parentOf(path) {
  const parts = String(path ?? '').split('/').filter(Boolean);
  parts.pop();
  return parts.join('/');
}

export function baseName(path) {
  const parts = String(path ?? '').split('/').filter(Boolean);
  return parts[parts.length - 1] ?? '';
}

// Joins `relative` onto `folder`; null when the result would leave the library.
export function resolvePath(folder, relative) {
  const parts = relative.startsWith('/') ? [] : String(folder ?? '').split('/').filter(Boolean);
  for (const part of relative.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (parts.length === 0) return null;
      parts.pop();
    } else {
      parts.push(part);
    }
  }
  return parts.join('/');
}

// A link in a document → {path, line} inside the same library, or null when it leaves it.
export function resolveDocumentLink(documentPath, address) {
  const text = String(address ?? '').trim();
  if (text === '' || /^[a-z][a-z0-9+.-]*:/i.test(text) || text.startsWith('//')) return null;
  const [target, fragment = ''] = text.split('#');
  let decoded;
  try {
    decoded = decodeURIComponent(target.split('?')[0]);
  } catch {
    return null;
  }
  if (decoded.includes('\\')) return null;
  const path = decoded === '' ? documentPath : resolvePath(parentOf(documentPath), decoded);
  if (path === null || path === '') return null;
  const line = /^L(\d+)/i.exec(fragment);
  return {path, line: line ? Number(line[1]) : 1};
}

// A resource path of a skill: inside the skill's folder, without "\", empty, "." or ".." parts.
export function insideFolder(folder, path) {
  const text = String(path ?? '');
  if (text.includes('\\')) return false;
  const parts = text.split('/');
  if (parts.some((part) => part === '' || part === '.' || part === '..')) return false;
  const base = String(folder ?? '').split('/').filter(Boolean).join('/');
  return base === '' || text === base || text.startsWith(`${base}/`);
}
