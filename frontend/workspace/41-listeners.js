// One listener per kind of event, on the whole document.

function onDocumentClick(event) {
  const target = event.target instanceof Element ? event.target : null;
  if (!target) return;
  const language = target.closest("button[data-lang]");
  if (language) {
    if (!language.disabled) chooseLanguage(language.dataset.lang);
    return;
  }
  const option = target.closest("button[data-group][data-value]");
  if (option) {
    if (!option.disabled) pressOption(option);
    return;
  }
  const row = target.closest("tr[data-env-row]");
  if (row && !target.closest("button")) {
    selectEnvironment(row.dataset.envRow);
    return;
  }
  const button = target.closest("button");
  if (!button || button.disabled) return;
  clickButton(button, event);
}

// A segmented option becomes the pressed one of its group, then its group acts on the value.
function pressOption(option) {
  const group = option.dataset.group;
  const container = option.parentElement;
  if (container) {
    for (const each of container.querySelectorAll("button[data-group]")) {
      if (each.dataset.group === group) each.setAttribute("aria-pressed", String(each === option));
    }
  }
  const handler = SEGMENT_GROUPS[group];
  if (typeof handler === "function") handler(option.dataset.value, option);
}

// The controls of a run change what they do as the run moves on: "启动" becomes "取消" a moment
// after the first click, and "停止" leaves "启动" in its place. The second click of a double-click
// (a click count above one) would then act on that new control, so these buttons take only
// single clicks and the keyboard; a deliberate click after the double-click time still acts.
const RUN_CONTROLS = new Set(["env-launch", "channel-launch", "env-web", "env-stop"]);

function clickButton(button, event) {
  const data = button.dataset;
  if (RUN_CONTROLS.has(data.action) && event.detail > 1) return;
  if (data.tab) return chooseTab(data.tab);
  if (data.memoryPage === "projects") return openMemoryPages();
  if (data.section) return showSection(data.section);
  if (button.id === "collapse") {
    quorlSidebar.toggleCollapse();
    return;
  }
  const handler = data.action ? ACTIONS[data.action] : undefined;
  if (typeof handler === "function") handler(button, event);
}

function onDocumentInput(event) {
  const target = event.target;
  if (!(target instanceof HTMLInputElement)) return;
  if (target.id === "env-search") {
    S.search = target.value;
    render();
  } else if (target.id === "channel-search") {
    S.channelSearch = target.value;
    render();
  }
}

function onDocumentChange(event) {
  const target = event.target;
  if (!(target instanceof HTMLSelectElement)) return;
  if (target.id === "region-filter") {
    S.region = target.value;
    render();
  } else if (target.id === "platform-filter") {
    S.platform = target.value;
    render();
  }
}

function onDocumentKey(event) {
  if (event.altKey || event.ctrlKey || event.metaKey) return;
  onTabKey(event);
}

function onDocumentSubmit(event) {
  event.preventDefault();
  if (typeof submitForm === "function") submitForm(event.target, event.submitter || null);
}

// A language change closes the dialog and draws the whole page again, so nothing is left half
// in one language and half in the other.
function onLanguageChange() {
  closeSheet();
  note();
  render();
}
