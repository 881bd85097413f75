// The platform and channel forms. Their values go to the core program as they were typed.

FORMS.platform = {
  build(platform) {
    const record = platform || {};
    return sheetForm("platform", platform, {
      title: T(platform ? "编辑平台" : "新建平台"),
      subtitle: T("保存平台名称和公开网站地址，便于整理渠道。"),
      fields: [
        field("平台名称", textInput("name", {required: true, maxlength: "100", placeholder: tx("例如：独立站"), value: record.name ?? ""})),
        field("网站地址", textInput("url", {required: true, placeholder: "https://shop.example.com", value: record.url ?? ""}), "填写完整的 http:// 或 https:// 地址，不包含账号和密码。"),
      ],
      buttons: submitButton("保存平台"),
    });
  },
  submit({form, values, id}) {
    return sendForm(form, "platform_save", {id, name: values.name, url: values.url});
  },
};

FORMS.channel = {
  build(channel) {
    const record = channel || {};
    return sheetForm("channel", channel, {
      title: T(channel ? "编辑渠道" : "新建渠道"),
      subtitle: T("为渠道选好平台与浏览器环境，保存后可直接启动。"),
      fields: [
        field("渠道名称", textInput("name", {required: true, maxlength: "100", placeholder: tx("例如：美国主店"), value: record.name ?? ""})),
        field("所属平台", recordList("platform", "请选择平台", listOf("platforms"), record.platform_id)),
        field("关联浏览器环境", recordList("environment", "请选择环境", listOf("environments"), record.environment_id)),
        field(
          "备注（选填）",
          quorlEl("textarea", {name: "note", class: "input", rows: "3", maxlength: "2000", placeholder: tx("例如：负责北美市场"), value: record.note ?? ""}),
          "记录用途或区域即可，不填写账号、邮箱、密码等敏感信息。",
        ),
      ],
      buttons: submitButton("保存渠道"),
    });
  },
  // The two lists are required: the engine refuses the form without a choice, and these say why.
  missing: {platform: "请选择所属平台。", environment: "请选择关联的浏览器环境。"},
  submit({form, values, id}) {
    if (!values.platform) return showFormError(tx("请选择所属平台。"));
    if (!values.environment) return showFormError(tx("请选择关联的浏览器环境。"));
    return sendForm(form, "channel_save", {id, name: values.name, platform: values.platform, environment: values.environment, note: values.note});
  },
};

// A required list: an empty first entry, then every record by name; `current` is chosen when
// it is still among them.
function recordList(name, first, records, current) {
  return quorlEl(
    "select",
    {name, class: "input", required: true},
    quorlEl("option", {value: ""}, tx(first)),
    records
      .filter((record) => record && record.id)
      .map((record) => quorlEl("option", {value: String(record.id), selected: String(record.id) === current}, String(record.name ?? ""))),
  );
}
