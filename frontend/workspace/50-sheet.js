// The dialog sheet's forms: opening one, its error line, reading and sending its values.
// Each form kind registers {wide, build(record), submit(context)} in FORMS.
const FORMS = {};

function sheetElement() {
  return document.getElementById("sheet");
}

// Fills the dialog with the form of `kind` for `record` (none for a new one) and shows it.
// A pending confirmation is settled first: it gives no result, so its action is not carried out.
function openSheet(kind, record, notice) {
  const form = FORMS[kind];
  const sheet = sheetElement();
  if (!form || !sheet) return;
  settleConfirm(undefined);
  sheet.className = form.wide ? "wide" : "";
  sheet.replaceChildren(form.build(record ?? null));
  if (notice) showFormError(notice, true);
  showSheet(sheet);
  focusFirstField(sheet);
}

// The first field the user can type in or choose from, skipping those in hidden blocks; in a
// form without one, its first button other than the × (the dialog itself would pick the ×).
function focusFirstField(sheet) {
  const fields = sheet.querySelectorAll("input:not([type=hidden]):not([disabled]), textarea, select");
  const buttons = sheet.querySelectorAll("button:not(.sheet-close):not([disabled])");
  const first = [...fields, ...buttons].find((field) => !field.closest("[hidden]"));
  if (first) first.focus({preventScroll: true});
}

// Tab and Shift+Tab go round the dialog's own controls. The engine would otherwise step out of
// the dialog after its last control before coming back to its first: WebKitGTK stops on the
// dialog element itself, other engines leave the page.
function onSheetTab(event) {
  // WebKitGTK reports Shift+Tab (ISO_Left_Tab) with the key "Unidentified"; its code stays "Tab".
  const tab = event.key === "Tab" || event.code === "Tab";
  if (!tab || event.altKey || event.ctrlKey || event.metaKey) return;
  const sheet = event.currentTarget;
  const stops = tabStops(sheet);
  if (!stops.length) return;
  const active = document.activeElement;
  const outside = active === sheet || !sheet.contains(active);
  const edge = event.shiftKey ? stops[0] : stops[stops.length - 1];
  if (!outside && active !== edge) return;
  event.preventDefault();
  (event.shiftKey ? stops[stops.length - 1] : stops[0]).focus();
}

// The controls of the dialog that Tab stops at, in order: enabled, shown (not in a hidden or
// folded block), not taken out of the order.
function tabStops(sheet) {
  return [...sheet.querySelectorAll(FOCUSABLE)].filter(
    (element) => element.tabIndex >= 0 && !element.disabled && element.type !== "hidden" && element.getClientRects().length > 0,
  );
}

// The form shown in the open dialog, or null.
function shownForm() {
  const sheet = sheetElement();
  return sheet && sheet.open ? sheet.querySelector("form.sheet-form") : null;
}

// Shows `text` (plain text) in the open form's error line, amber for information and red
// otherwise; without such a form the text goes to the message bar as an error.
function showFormError(text, info) {
  const line = shownForm()?.querySelector(".form-error");
  if (!line) {
    note("error", text);
    return;
  }
  line.className = "message form-error " + (info ? "warning" : "error");
  line.setAttribute("role", info ? "status" : "alert");
  line.textContent = text;
  line.hidden = false;
}

function hideFormError(form) {
  const line = form.querySelector(".form-error");
  if (line) line.hidden = true;
}

// Every named field of the form as text; a check box reads "on" when ticked, else "".
function formValues(form) {
  const values = {};
  for (const element of form.elements) {
    if (!element.name || element.type === "submit" || element.type === "button") continue;
    if (element.type === "checkbox") values[element.name] = element.checked ? "on" : "";
    else values[element.name] = String(element.value ?? "");
  }
  return values;
}

function setField(form, name, value) {
  const element = form.elements.namedItem(name);
  if (element) element.value = value;
}

// The form's buttons are held while its own command runs, so a second click cannot send it
// twice; afterwards each goes back to its gate (the start button stays off without launching).
// With `keepCancel` the dialog can still be closed meanwhile; the answer then goes to the bar.
function holdFormButtons(form, held, {keepCancel = false} = {}) {
  for (const button of form.querySelectorAll("button")) {
    const cancel = keepCancel && button.dataset.action === "close-sheet";
    button.disabled = (held && !cancel) || (button.dataset.gate === "launch" && !canLaunch());
  }
}

// The forms whose send is running. Held buttons alone do not stop a send: a form can also be
// sent by a script or the engine (requestSubmit, implicit submission), so a send that arrives
// while the form's own is running is refused here.
const formsSending = new WeakSet();

async function submitForm(form, submitter) {
  const kind = FORMS[form.dataset.kind];
  if (!kind || typeof kind.submit !== "function" || formsSending.has(form)) return;
  formsSending.add(form);
  try {
    await kind.submit({form, values: formValues(form), id: form.dataset.id || "", submitter: submitter || null});
  } finally {
    formsSending.delete(form);
  }
}

// Sends a form's command through `act`: a refusal stays in the open form with the input kept,
// a success closes the dialog (when it still shows this form).
// With `keepInfo` the information line the form just showed stays while the command runs.
async function sendForm(form, command, args, {keepInfo = false} = {}) {
  if (!keepInfo) hideFormError(form);
  const focused = form.contains(document.activeElement) ? document.activeElement : null;
  holdFormButtons(form, true, {keepCancel: true});
  let refusal = "";
  const ok = await act(command, args, (message) => {
    refusal = message;
    if (shownForm() === form) showFormError(message);
    else note("error", message);
  });
  holdFormButtons(form, false);
  if (ok && shownForm() === form) closeSheet();
  else if (!ok) giveFocusBack(form, focused, fieldNamedBy(form, refusal));
  return ok;
}

// A held button loses the focus, which would fall to the page's body (in some engines it keeps
// it while held). After a refusal that names a field, the field takes it; after any other, the
// control that had it gets it back. Either only while the user has not put it elsewhere meanwhile.
function giveFocusBack(form, element, named) {
  if (shownForm() !== form) return;
  const active = document.activeElement;
  if (!focusOnNoControl(active) && active !== sheetElement() && active !== element) return;
  if (named) focusField(named);
  else if (element && element.isConnected) element.focus({preventScroll: true});
}

// The field a refusal of the core program names. It words them after the field's label, in
// Chinese whatever the language of the page ("端口须为 1 到 65535 之间的整数"): the field whose
// Chinese label (without a bracketed remark) the message starts with, the longest such label
// where two would do; null when it names none.
function fieldNamedBy(form, message) {
  let named = null;
  let length = 0;
  for (const label of form.querySelectorAll(".field-label[data-key]")) {
    const key = label.dataset.key.replace(/（[^）]*）$/, "");
    const control = label.closest(".field")?.querySelector("input:not([type=hidden]), textarea, select");
    if (!control || control.disabled || key.length <= length || !String(message).startsWith(key)) continue;
    named = control;
    length = key.length;
  }
  return named;
}
