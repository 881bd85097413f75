// The nodes section: every node with its address, its last check and its users; the check of
// a node's exit, and deleting a node.
function renderNodes() {
  const nodes = listOf("nodes").filter((node) => node && typeof node === "object");
  const busy = busyNow();
  return [
    protectionBanner(),
    pageHeading(
      "网络节点",
      "管理网络节点，检查连接和出口地区",
      quorlEl("button", {type: "button", class: "btn", "data-action": "node-manual", disabled: busy}, T("手动添加")),
      quorlEl("button", {type: "button", class: "btn primary", "data-action": "node-import", disabled: busy}, T("导入节点")),
    ),
    noticeBox("检测通过所选节点发起 HTTPS 请求，核对出口 IP 和地区。其他应用沿用原有网络设置。认证信息只保存在本机系统凭据库。"),
    ...(nodes.length
      ? [
          quorlEl("div", {class: "list"}, nodes.map(nodeEntry)),
          footnote(T("有关联环境的节点不能删除。要改服务器地址、端口或协议，请删除后重新导入并检测。")),
        ]
      : [emptyBox("还没有网络节点", "导入 SS / VLESS 链接，或手动添加 SOCKS5 / HTTP 节点。")]),
  ];
}

function nodeEntry(node) {
  const id = String(node.id ?? "");
  const busy = busyNow();
  const check = S.nodeChecks.get(id);
  const checking = Boolean(check && check.pending) && S.busy === "node_check";
  const users = Array.isArray(node.usedBy) ? node.usedBy.map((name) => String(name)) : [];
  return quorlEl(
    "article",
    {class: "item node", tabindex: "-1", "data-focus-holder": "node"},
    quorlEl(
      "div",
      {class: "node-head"},
      quorlEl(
        "div",
        {class: "node-title"},
        quorlEl("strong", {class: "node-name"}, String(node.name ?? "")),
        quorlEl("span", {class: "muted"}, regionLabel(node.region), " · ", kindName(node.kind)),
        quorlEl("span", {class: "mono node-address"}, nodeAddress(node)),
      ),
      quorlEl("button", {type: "button", class: "btn primary", "data-action": "node-check", "data-id": id, disabled: busy}, T(checking ? "检测中…" : "检测出口")),
    ),
    check && !check.pending
      ? quorlEl(
          "div",
          {class: "node-check"},
          badge(T(check.ok ? "测试通过" : "未通过"), check.ok ? "teal" : "amber"),
          quorlEl("span", {class: "node-check-text"}, check.text),
          quorlEl("span", {class: "muted"}, checkTime(check.at)),
        )
      : null,
    quorlEl(
      "div",
      {class: "node-foot"},
      quorlEl(
        "span",
        {class: "muted grow"},
        T("认证：保存在本机系统凭据库，使用时核验"),
        " · ",
        users.length ? T("用于环境：{list}", {list: users.join(tx("、"))}) : T("还没有环境使用"),
      ),
      quorlEl("button", {type: "button", class: "btn", "data-action": "node-auth", "data-id": id, disabled: busy}, T("认证")),
      quorlEl("button", {type: "button", class: "btn", "data-action": "node-edit", "data-id": id, disabled: busy}, T("编辑")),
      quorlEl("button", {type: "button", class: "btn danger", "data-action": "node-remove", "data-id": id, disabled: busy || users.length > 0}, T("删除")),
    ),
  );
}

// The local time of a check's answer, 24-hour, in the interface's locale.
function checkTime(at) {
  return at.toLocaleTimeString(QuorlI18n.locale(), {hour: "2-digit", minute: "2-digit", second: "2-digit", hourCycle: "h23"});
}

// A check sends one request through the node and compares its exit with the node's region.
async function checkNode(node) {
  const id = String(node.id);
  S.nodeChecks.set(id, {pending: true});
  note("notice", tx("正在经节点“{name}”检测实际出口，可能要十几秒…", {name: String(node.name ?? "")}));
  S.busy = "node_check";
  render();
  let check;
  try {
    const answer = String((await call("node_check", {id})) ?? "");
    check = {ok: true, text: inChinese() ? answer.replace(/^节点「[\s\S]*?」核对通过：/, "TLS 已核验 · ") : tx("TLS 已核验"), at: new Date()};
    note("notice", tx("节点检测通过。这只证明测试请求使用该出口，尚不代表系统隔离验收通过。"));
  } catch (message) {
    check = {ok: false, text: message, at: new Date()};
    note("error", tx("出口或地区不符，节点未通过检测：") + message);
  }
  S.nodeChecks.set(id, check);
  S.busy = "";
  await refresh();
}

async function removeNode(node) {
  const confirmed = await confirmBox(
    tx("删除网络节点？"),
    tx("将删除“{name}”的连接信息和保存的认证。有关联环境的节点会拒绝删除，请先解除关联。", {name: String(node.name ?? "")}),
    tx("删除"),
  );
  if (confirmed === true) await act("node_remove", {id: String(node.id)});
}

SECTIONS.nodes = renderNodes;
