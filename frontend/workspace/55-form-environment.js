// The environment form: name, node of the environment's region and, folded away, region,
// locale, window size, scale and colour scheme.
FORMS.environment = {
  wide: true,
  build(env) {
    const record = env || {};
    const region = record.region || "us";
    const node = record.nodeId || "";
    const scale = record.deviceScale === undefined || record.deviceScale === null || record.deviceScale === "" ? "system" : String(record.deviceScale);
    const color = record.colorScheme ? String(record.colorScheme) : "system";
    return sheetForm("environment", env, {
      title: T("编辑环境"),
      subtitle: T("时区每次启动按实际出口自动设置，不用填。"),
      fields: [
        field("环境名称", textInput("name", {required: true, maxlength: "80", value: record.name ?? ""})),
        hiddenInput("node", node),
        choiceField("指定网络节点", quorlEl("div", {class: "node-choice"}, environmentNodeChoice(region, node)), "换成别的服务器？直接新建一个环境更快：粘贴新链接就行。"),
        quorlEl(
          "details",
          {class: "more-settings"},
          quorlEl("summary", {}, T("更多设置（地区、语言、窗口）")),
          hiddenInput("region", region),
          choiceField("地区", regionChoice(region), "换地区会清掉原来的出口，语言改成新地区的默认值。"),
          field("网页语言代码", textInput("locale", {required: true, placeholder: "en-US", value: record.locale ?? ""})),
          quorlEl(
            "div",
            {class: "two"},
            field("启动窗口宽度", sizeInput("width", record.windowWidth)),
            field("启动窗口高度", sizeInput("height", record.windowHeight)),
          ),
          hiddenInput("scale", scale),
          choiceField("显示比例", tableChoice("scale", SCALES, scale)),
          hiddenInput("color", color),
          choiceField("配色偏好", tableChoice("color", COLOR_SCHEMES, color)),
        ),
        quorlEl("p", {class: "footnote"}, T("指纹模式：标准引擎。完整指纹需要专用内核，Windows 版尚未交付。")),
      ],
      buttons: submitButton("保存"),
    });
  },
  submit({form, values, id}) {
    const size = values.width.trim() + "x" + values.height.trim();
    if (!/^[0-9]+x[0-9]+$/.test(size)) return showFormError(tx("窗口宽度和高度须为整数。"));
    return sendForm(form, "env_edit", {
      id,
      name: values.name.trim(),
      region: values.region,
      node: values.node,
      locale: values.locale.trim(),
      window: size,
      scale: values.scale,
      color: values.color,
    });
  },
};

// Three or four digits.
function sizeInput(name, value) {
  return digitsInput(name, 3, 4, {required: true, value: value === undefined || value === null ? "" : String(value)});
}

// The nodes of one region, by name, or a line saying that the region has none yet.
function environmentNodeChoice(region, current) {
  const nodes = listOf("nodes").filter((node) => node && node.region === region);
  if (!nodes.length) return quorlEl("p", {class: "field-hint"}, T("这个地区还没有节点。到“网络节点”导入一个，或者直接新建环境。"));
  return segmented(
    "node",
    nodes.map((node) => ({value: String(node.id), label: String(node.name ?? "")})),
    current,
  );
}

// A new region empties the node, offers that region's nodes and takes its default locale.
function environmentRegionChanged(form, code) {
  setField(form, "node", "");
  form.querySelector(".node-choice")?.replaceChildren(environmentNodeChoice(code, ""));
  const region = listOf("regions").find((entry) => entry && entry.code === code);
  if (region && typeof region.defaultLocale === "string") setField(form, "locale", region.defaultLocale);
}
