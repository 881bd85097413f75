// Starting the page, once every file of the script has run: the first section from the
// address, the listeners, the first read of the state, then the heartbeat and the periodic read.
function startPage() {
  const first = quorlSidebar.firstSection(window.location);
  S.section = first.section;
  S.tab = first.tab;
  S.selected = first.environment || null;
  QuorlI18n.onChange(onLanguageChange);
  document.addEventListener("click", onDocumentClick);
  document.addEventListener("input", onDocumentInput);
  document.addEventListener("change", onDocumentChange);
  document.addEventListener("submit", onDocumentSubmit);
  document.addEventListener("keydown", onDocumentKey);
  const sheet = document.getElementById("sheet");
  if (sheet) {
    sheet.addEventListener("keydown", onConfirmKey);
    sheet.addEventListener("keydown", onSheetTab);
    sheet.addEventListener("close", onSheetClosed);
  }
  listenNative("session", onSession);
  render();
  refresh();
  setInterval(heartbeat, HEARTBEAT_MS);
  setInterval(periodicRefresh, REFRESH_MS);
}

queueMicrotask(startPage);
