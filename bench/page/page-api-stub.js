// Put first into every page's head where the pages are shown by a plain browser over loopback
// HTTP: the page API that the client would inject, answered on the page's side from a table,
// so the pages run their own start without a native side. The table holds what the client
// answers on a fresh profile, by command name; a benchmark may put the client's own answers
// before this script, by command and arguments ([name, args, value] or [name, args, null,
// refusal]), which then come first. A command the table does not hold is refused as the
// client refuses an unknown command, and noted, so that the benchmark can learn its answer
// from the client.
(() => {
  'use strict';
  if (window.__QUORL__) return;
  const byName = new Map([
    ['account_status', null],
    ['vault_has_notice', false],
  ]);
  // Arguments as JSON with every object's keys in order, so that equal arguments meet.
  const canonical = (value) => JSON.stringify(value ?? {}, (key, inner) => (
    inner && typeof inner === 'object' && !Array.isArray(inner)
      ? Object.fromEntries(Object.entries(inner).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
      : inner));
  const keyOf = (name, args) => `${name} ${canonical(args)}`;
  const exact = new Map();
  for (const [name, args, value, refusal] of window.__QUORL_STUB_ANSWERS__ ?? []) {
    exact.set(keyOf(name, args), {value, refusal});
  }
  const missed = new Map();
  const invoke = (name, args) => {
    const key = keyOf(name, args);
    if (exact.has(key)) {
      const {value, refusal} = exact.get(key);
      return refusal === undefined ? Promise.resolve(structuredClone(value)) : Promise.reject(refusal);
    }
    if (byName.has(name)) return Promise.resolve(structuredClone(byName.get(name)));
    missed.set(key, [name, structuredClone(args ?? {})]);
    return Promise.reject(`Command ${name} not found`);
  };
  const listen = () => Promise.resolve(() => {});
  Object.defineProperty(window, '__QUORL__', {
    value: Object.freeze({invoke, listen}),
    enumerable: false,
  });
  Object.defineProperty(window, '__QUORL_STUB_MISSED__', {
    value: () => [...missed.values()],
    enumerable: false,
  });
})();
