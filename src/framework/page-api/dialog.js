// The native dialog plug-in's page API: file and folder pickers. It rides on the core page
// API and stays away from pages that do not have it.
(() => {
  'use strict';

  const api = window.__QUORL__;
  if (!api || Object.prototype.hasOwnProperty.call(api, 'dialog')) return;
  const invoke = api.invoke;

  // options: {directory, multiple, title, defaultPath, filters: [{name, extensions}]}.
  // Answers a path, a list of paths (multiple) or null when the user cancels.
  const open = (options) => invoke('plugin:dialog|open', {options: options === undefined ? {} : options});

  Object.defineProperty(api, 'dialog', {value: Object.freeze({open}), enumerable: true});
})();
