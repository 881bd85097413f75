// The quick form: a new environment on an existing node, or on a new node from a link or a
// QR picture, made in one run of the core program and started at once when asked.
FORMS.quick = {
  wide: false,
  build() {
    const nodes = listOf("nodes").filter((node) => node && node.id);
    const node = nodes.length ? String(nodes[0].id) : "";
    return sheetForm("quick", null, {
      title: T("新建环境"),
      // Chinese sentences follow each other without a blank.
      subtitle: [T(nodes.length ? "点一个已有的节点，或者粘贴新的节点链接。" : "粘贴一条节点链接就行。"), inChinese() ? "" : " ", T("地区、时区和语言按节点的实际出口自动设置。")],
      fields: [
        hiddenInput("node", node),
        nodes.length
          ? choiceField(
              "指定网络节点",
              segmented("node", [...nodes.map((each) => ({value: String(each.id), label: String(each.name ?? "")})), {value: "", label: tx("＋ 新节点")}], node),
            )
          : null,
        quorlEl(
          "div",
          {class: "link-block", hidden: node !== ""},
          field("节点链接", secretArea("link", tx("粘贴 ss:// 或 vless:// 链接")), "链接里的服务器地址和认证一起导入，只在本机解析，认证保存在本机系统凭据库。"),
          pictureChoice("没有链接？选二维码图片…"),
        ),
        field("环境名称（选填）", textInput("name", {maxlength: "80", placeholder: tx("不填就自动起名，例如“美国 1”")})),
        canLaunch() ? null : quorlEl("p", {class: "footnote"}, T("可以管理配置和检测节点；创建环境后暂不能启动。")),
        hasProxyCore() ? null : quorlEl("p", {class: "message warning missing-core"}, missingCoreText()),
      ],
      footNote: "新节点要联网识别地区，约十几秒",
      buttons: [
        quorlEl("button", {type: "submit", class: "btn", name: "go", value: ""}, T("只创建")),
        quorlEl("button", {type: "submit", class: "btn primary", name: "go", value: "start", "data-gate": "launch", disabled: !canLaunch()}, T("创建并启动")),
      ],
    });
  },
  submit: submitQuick,
};

async function submitQuick({form, values, submitter}) {
  const start = Boolean(submitter && submitter.value === "start");
  const node = values.node;
  const image = node ? "" : values.qr;
  if (start && !canLaunch()) return showFormError(unavailableText());
  if (!node && !hasProxyCore()) return refuseWithoutCore(form);
  if (!node && !image && values.link.trim() === "") return refuseField(form, "link", tx("请粘贴节点链接，或选一张二维码图片。"));

  showFormError(tx(node ? "正在创建……" : "正在导入节点并识别出口地区，约十几秒……"), true);
  S.busy = "env_quick";
  holdFormButtons(form, true);
  render();
  let created = "";
  try {
    const answer = await call("env_quick", {name: values.name, link: node || image ? "" : values.link, image, node});
    const text = typeof answer === "string" ? answer : "";
    created = createdEnvironment(text);
    hideFormError(form);
    note("notice", quickNotice(text));
  } catch (message) {
    if (shownForm() === form) showFormError(message);
    else note("error", message);
  } finally {
    S.busy = "";
    holdFormButtons(form, false);
  }
  if (!created) {
    await refresh();
    return;
  }
  S.selected = created;
  S.section = "environments";
  S.tab = "profiles";
  if (shownForm() === form) closeSheet();
  // The start looks the environment up in the client state: it must hold the new one first.
  await refresh();
  if (start) await runEnvironment(created);
}

// The form already says in amber that the network component is missing: the refusal shows that
// text once, as the error, in place of the amber box.
function refuseWithoutCore(form) {
  const box = form.querySelector(".missing-core");
  if (box) box.hidden = true;
  showFormError(missingCoreText());
}

// The identifier of the environment the answer reports, or "".
function createdEnvironment(answer) {
  const found = /环境编号 ([0-9a-f-]{36})/.exec(answer);
  return found ? found[1] : "";
}

// The core program reports in Chinese: its last line (not the identifier line) is shown in the
// Chinese interface only.
function quickNotice(answer) {
  if (!inChinese()) return tx("已创建环境。");
  const lines = answer.split(/\r?\n/).filter((line) => line.trim() !== "" && !line.startsWith("环境编号"));
  return lines.length ? lines[lines.length - 1] : "已创建环境。";
}
