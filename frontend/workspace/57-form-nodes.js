// The node forms: import from a link or a QR picture, add by hand, edit, set credentials.

const NODE_KINDS = Object.freeze({socks5: "SOCKS5", http: "HTTP CONNECT", shadowsocks: "Shadowsocks", vless: "VLESS"});

// Kinds whose credentials come with their link.
const LINK_KINDS = new Set(["shadowsocks", "vless"]);

function kindName(kind) {
  return Object.hasOwn(NODE_KINDS, kind) ? NODE_KINDS[kind] : String(kind ?? "");
}

// The node's address: the host in square brackets when it holds ":" (an IPv6 address).
function nodeAddress(node) {
  const host = String(node.host ?? "");
  return (host.includes(":") ? "[" + host + "]" : host) + ":" + String(node.port ?? "");
}

FORMS["node-import"] = {
  build() {
    return sheetForm("node-import", null, {
      title: T("导入网络节点"),
      subtitle: T("支持 Shadowsocks / SS2022 与 VLESS REALITY TCP 链接。地区按实际出口自动识别。"),
      fields: [
        field("节点链接", secretArea("link", tx("粘贴 ss:// 或 vless:// 链接")), "链接里的服务器地址和认证一起导入，只在本机解析；认证保存在本机系统凭据库。"),
        pictureChoice("没有链接？选二维码图片…"),
        field("节点名称（选填）", textInput("name", {maxlength: "80", placeholder: tx("不填就用“地区 服务器地址”")})),
      ],
      footNote: "导入时联网识别地区，约十几秒",
      buttons: submitButton("导入节点"),
    });
  },
  submit({form, values}) {
    if (!hasProxyCore()) return showFormError(missingCoreText());
    if (!values.qr && values.link.trim() === "") return refuseField(form, "link", tx("请粘贴节点链接，或选一张二维码图片。"));
    showFormError(tx("正在导入节点并识别出口地区，约十几秒……"), true);
    if (values.qr) return sendForm(form, "node_import_qr", {name: values.name, region: "", image: values.qr}, {keepInfo: true});
    return sendForm(form, "node_import", {name: values.name, region: "", link: values.link}, {keepInfo: true});
  },
};

FORMS["node-manual"] = {
  build() {
    return sheetForm("node-manual", null, {
      title: T("添加网络节点"),
      subtitle: T("保存节点后可检测；SS/VLESS 可从链接导入。"),
      fields: [
        field("节点名称", textInput("name", {required: true, maxlength: "80", placeholder: tx("例如：新加坡办公 01")})),
        hiddenInput("region", "us"),
        choiceField("地区", regionChoice("us")),
        hiddenInput("kind", "socks5"),
        choiceField(
          "代理协议",
          segmented(
            "kind",
            ["socks5", "http"].map((kind) => ({value: kind, label: kindName(kind)})),
            "socks5",
          ),
        ),
        field("服务器地址", textInput("host", {required: true, placeholder: "203.0.113.10"}), "仅填写公网 IP，不填写协议、用户名和密码。"),
        field("端口", digitsInput("port", 1, 5, {required: true, value: "1080"})),
        field("用户名", textInput("username", {placeholder: tx("不需要认证就留空")})),
        field("密码", quorlEl("input", {type: "password", name: "password", class: "input", autocomplete: "new-password"})),
        noticeBox("HTTP / SOCKS5 本身不加密代理链路，目标 HTTPS 验证不等于代理认证链路加密。"),
      ],
      footNote: "不会更改系统网络设置",
      buttons: submitButton("保存节点"),
    });
  },
  submit({form, values}) {
    return sendForm(form, "node_add", {
      name: values.name.trim(),
      region: values.region,
      kind: values.kind,
      host: values.host.trim(),
      port: values.port.trim(),
      username: values.username,
      password: values.password,
    });
  },
};

FORMS["node-edit"] = {
  build(node) {
    const record = node || {};
    const region = record.region ? String(record.region) : "us";
    return sheetForm("node-edit", node, {
      title: T("编辑网络节点"),
      subtitle: T("这里只能改名称和地区。要改服务器地址、端口或协议，请删除后重新导入并检测。"),
      fields: [
        field("节点名称", textInput("name", {required: true, maxlength: "80", value: record.name ?? ""})),
        hiddenInput("region", region),
        choiceField("地区", regionChoice(region)),
        choiceField("代理协议", quorlEl("p", {class: "mono readonly-line"}, kindName(record.kind) + " · " + nodeAddress(record))),
      ],
      footNote: "不会更改系统网络设置",
      buttons: submitButton("保存节点"),
    });
  },
  submit({form, values, id}) {
    return sendForm(form, "node_edit", {id, name: values.name.trim(), region: values.region});
  },
};

FORMS["node-auth"] = {
  build(node) {
    const record = node || {};
    const byLink = LINK_KINDS.has(record.kind);
    return sheetForm("node-auth", node, {
      title: T("设置节点认证"),
      subtitle: String(record.name ?? "") + " · " + kindName(record.kind),
      fields: [
        hiddenInput("source", byLink ? "link" : "password"),
        byLink
          ? [
              field("同一服务器的完整节点链接", secretArea("link", "ss:// / vless://"), "会核对地址、端口和协议，避免把认证保存给错误节点。"),
              pictureChoice("从二维码读取…"),
            ]
          : [
              quorlEl("label", {class: "check"}, quorlEl("input", {type: "checkbox", name: "none"}), T("此代理不需要认证")),
              quorlEl(
                "div",
                {class: "two"},
                textInput("username", {placeholder: tx("用户名"), "aria-label": tx("用户名")}),
                quorlEl("input", {type: "password", name: "password", class: "input", placeholder: tx("密码"), "aria-label": tx("密码"), autocomplete: "new-password"}),
              ),
            ],
        noticeBox("不会显示或自动填回已有密码。认证保存后需重新检测出口。"),
      ],
      footNote: "认证保存在本机系统凭据库",
      buttons: submitButton("保存认证"),
    });
  },
  submit({form, values, id}) {
    if (values.source === "link") {
      if (values.qr) return sendForm(form, "node_auth", {id, mode: "qr", value: values.qr, username: ""});
      if (values.link.trim() !== "") return sendForm(form, "node_auth", {id, mode: "link", value: values.link, username: ""});
      return refuseField(form, "link", tx("请粘贴同一服务器的完整节点链接，或从二维码读取。"));
    }
    if (values.none) return sendForm(form, "node_auth", {id, mode: "none", value: "", username: ""});
    if (values.username !== "" && values.password !== "") {
      return sendForm(form, "node_auth", {id, mode: "password", value: values.password, username: values.username});
    }
    return refuseField(form, values.username === "" ? "username" : "password", tx("请填写完整用户名和密码，或明确选择无需认证。"));
  },
};
