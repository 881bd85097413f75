// The buttons and choices of the nodes, settings and form parts of the page.

function nodeOf(button) {
  return findNode(button.dataset.id);
}

// The environment whose backups the open form shows.
function backupsEnvironment(button) {
  const form = button.closest("form");
  return form ? findEnvironment(form.dataset.id) : null;
}

Object.assign(ACTIONS, {
  "node-manual": () => openSheet("node-manual"),
  "node-import": () => openSheet("node-import"),
  "node-check": (button) => {
    const node = nodeOf(button);
    if (node) checkNode(node);
  },
  "node-auth": (button) => {
    const node = nodeOf(button);
    if (node) openSheet("node-auth", node);
  },
  "node-edit": (button) => {
    const node = nodeOf(button);
    if (node) openSheet("node-edit", node);
  },
  "node-remove": (button) => {
    const node = nodeOf(button);
    if (node) removeNode(node);
  },
  "pick-picture": (button) => choosePicture(button),
  "profile-folder": (button) => {
    const env = backupsEnvironment(button);
    if (env) openProfileFolder(env);
  },
  backup: (button) => {
    const env = backupsEnvironment(button);
    if (env) backupAction(button.dataset.backup, env, button.dataset.backupId || "", button);
  },
  "device-binding": () => openSheet("device-binding"),
  "settings-browser-files": () => prepareBrowserFiles(),
  "settings-setup": () => prepareProtection(),
  "settings-check": () => checkProtection(),
  "settings-proxy-engine": () => chooseProxyEngine(),
  "settings-diagnostics": () => exportDiagnostics(),
  "settings-workspace": () => openFolder(typeof S.client?.workspace === "string" ? S.client.workspace : ""),
});

// A click on an option has pressed it; its value goes into the form field of the group's name.
function writeChoice(value, button) {
  const form = button.closest("form");
  if (form) setField(form, button.dataset.group, value);
  return form;
}

Object.assign(SEGMENT_GROUPS, {
  region: (value, button) => {
    const form = writeChoice(value, button);
    if (form && form.dataset.kind === "environment") environmentRegionChanged(form, value);
  },
  node: (value, button) => {
    const form = writeChoice(value, button);
    // The quick form asks for a link only while "＋ 新节点" is chosen.
    const block = form && form.dataset.kind === "quick" ? form.querySelector(".link-block") : null;
    if (block) block.hidden = value !== "";
  },
  kind: writeChoice,
  scale: writeChoice,
  color: writeChoice,
});
