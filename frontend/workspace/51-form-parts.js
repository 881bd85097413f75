// The parts the forms of the dialog are made of. Labels are Chinese keys, translated here;
// values from the client state enter as text.

// One form: the head with its title and subtitle, fields, the hidden error line and the foot
// line with a grey note (or none), "取消" and the form's own buttons.
function sheetForm(kind, record, {title, subtitle, fields, footNote, buttons}) {
  const form = quorlEl(
    "form",
    {class: "sheet-form", "data-kind": kind, "data-id": record && record.id ? String(record.id) : "", autocomplete: "off"},
    sheetHead(title, subtitle),
    quorlEl("div", {class: "sheet-fields"}, fields),
    quorlEl("p", {class: "message form-error", hidden: true}),
    quorlEl(
      "div",
      {class: "sheet-foot"},
      quorlEl("span", {class: "grow foot-note"}, footNote ? T(footNote) : null),
      sheetActions(quorlEl("button", {type: "button", class: "btn", "data-action": "close-sheet"}, T("取消")), buttons),
    ),
  );
  form.addEventListener("invalid", onFieldRefused, true);
  return form;
}

// The engine refuses a form whose required or patterned field does not hold before the form is
// sent, firing "invalid" at each such field. WebKitGTK shows no bubble saying why (only a focus
// ring), and an engine's own message follows the system's language rather than the page's: the
// form's error line says why instead, naming the first such field, which takes the focus (its
// folded block unfolded first). The engine's own bubble, where it shows one, is held back.
function onFieldRefused(event) {
  event.preventDefault();
  const form = event.currentTarget;
  const first = [...form.elements].find((element) => element.willValidate && !element.validity.valid);
  if (first !== event.target) return;
  showFormError(fieldRefusal(form, first));
  focusField(first);
}

// Gives a refused field the focus, its folded block unfolded first, and scrolls the whole field
// into view: scrolled to by the focus alone, the field's label would stay hidden above it.
function focusField(control) {
  control.closest("details")?.setAttribute("open", "");
  (control.closest(".field") || control).scrollIntoView({block: "nearest"});
  control.focus({preventScroll: true});
}

// Refuses the form with `text`, which names its field `name`: that field takes the focus.
function refuseField(form, name, text) {
  showFormError(text);
  const control = form.elements.namedItem(name);
  if (control instanceof HTMLElement) focusField(control);
}

// Why a field is refused, naming it by its label; a form may word an empty field its own way
// (FORMS[kind].missing, by field name).
function fieldRefusal(form, control) {
  const name = fieldName(control);
  if (control.validity.valueMissing) {
    const missing = FORMS[form.dataset.kind]?.missing?.[control.name];
    return missing ? tx(missing) : tx("请填写“{field}”。", {field: name});
  }
  if ((control.validity.patternMismatch || control.validity.tooShort) && control.dataset.minDigits) {
    return tx("“{field}”须为 {min} 到 {max} 位数字。", {field: name, min: control.dataset.minDigits, max: String(control.maxLength)});
  }
  return control.validationMessage;
}

function fieldName(control) {
  const label = control.closest(".field")?.querySelector(".field-label");
  return label ? label.textContent : control.getAttribute("aria-label") || control.name;
}

function submitButton(label, attrs = {}) {
  return quorlEl("button", {type: "submit", class: "btn primary", ...attrs}, T(label));
}

// A labelled control with an optional grey hint under it. The label keeps its Chinese key, by
// which the core program's refusals name the field (see fieldNamedBy).
function field(label, control, hint) {
  return quorlEl(
    "label",
    {class: "field"},
    quorlEl("span", {class: "field-label", "data-key": label}, T(label)),
    control,
    hint ? quorlEl("small", {class: "field-hint"}, T(hint)) : null,
  );
}

// A labelled group of buttons: not a <label>, which would hand its clicks to the first button.
function choiceField(label, choice, hint) {
  return quorlEl(
    "div",
    {class: "field", role: "group", "aria-label": tx(label)},
    quorlEl("span", {class: "field-label"}, T(label)),
    choice,
    hint ? quorlEl("small", {class: "field-hint"}, T(hint)) : null,
  );
}

function textInput(name, attrs = {}) {
  return quorlEl("input", {type: "text", name, class: "input", spellcheck: "false", ...attrs});
}

// A field of `min` to `max` digits, on a numeric keyboard.
function digitsInput(name, min, max, attrs = {}) {
  return textInput(name, {inputmode: "numeric", pattern: `[0-9]{${min},${max}}`, maxlength: String(max), "data-min-digits": String(min), ...attrs});
}

function hiddenInput(name, value) {
  return quorlEl("input", {type: "hidden", name, value: value ?? ""});
}

// A text area whose characters are masked, for links that carry credentials.
function secretArea(name, placeholder) {
  return quorlEl("textarea", {
    name,
    rows: "3",
    class: "input masked",
    placeholder,
    spellcheck: "false",
    autocapitalize: "off",
    autocomplete: "off",
  });
}

// A segmented choice; a click presses an option and writes its value into the form field of
// the group's name (SEGMENT_GROUPS below).
function segmented(group, options, current) {
  return quorlEl(
    "div",
    {class: "segmented", "data-choice": group},
    options.map((option) =>
      quorlEl(
        "button",
        {type: "button", class: "segment", "data-group": group, "data-value": option.value, "aria-pressed": String(option.value === current)},
        option.label,
      ),
    ),
  );
}

// The regions of the client state, in their order, each by its region name.
function regionChoice(current) {
  const options = listOf("regions")
    .filter((region) => region && typeof region.code === "string")
    .map((region) => ({value: region.code, label: regionLabel(region.code)}));
  return segmented("region", options, current);
}

// A region's name as text: translated when the table names it, else the code as it came.
function regionLabel(code) {
  return Object.hasOwn(REGION_NAMES, code) ? tx(REGION_NAMES[code]) : String(code ?? "");
}

function tableChoice(group, table, current) {
  return segmented(
    group,
    table.map((entry) => ({value: entry.value, label: tx(entry.label)})),
    current,
  );
}

function noticeBox(key, kind = "notice") {
  return quorlEl("p", {class: "message " + kind}, T(key));
}

// The picture button of the link forms: the chosen file's path goes into `qr`, its name
// beside the button.
function pictureChoice(label) {
  return quorlEl(
    "div",
    {class: "picture-choice"},
    hiddenInput("qr", ""),
    quorlEl("button", {type: "button", class: "btn", "data-action": "pick-picture"}, T(label)),
    quorlEl("span", {class: "picture-name", hidden: true}),
  );
}
