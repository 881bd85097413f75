// Put first into every page's head where the pages are shown by a plain browser over loopback
// HTTP: the page API that the client would inject, answered on the page's side from a small
// table, so the pages run their own start without a native side. A command the table does not
// hold is refused as the client refuses an unknown command.
(() => {
  'use strict';
  if (window.__QUORL__) return;
  const answers = {
    account_status: null,
    vault_has_notice: false,
  };
  const invoke = (name, args) => Object.hasOwn(answers, name)
      ? Promise.resolve(structuredClone(answers[name]))
      : Promise.reject(`Command ${name} not found`);
  const listen = () => Promise.resolve(() => {});
  Object.defineProperty(window, '__QUORL__', {
    value: Object.freeze({invoke, listen}),
    enumerable: false,
  });
})();
