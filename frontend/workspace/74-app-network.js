// The app-network section: how AI applications and the regular browser reach the network.
function renderAppNetwork() {
  if (!canLaunch()) {
    return [
      protectionBanner(),
      pageHeading("应用网络", "当前仅管理配置和检测节点，应用运行暂不可用"),
      networkCard(
        "AI 应用",
        T("尚未接通"),
        quorlEl("p", {}, T("当前版本尚不能为桌面应用或命令行工具提供受保护的运行环境。此处不会准备专用副本，也不会启动 AI 应用。")),
        quorlEl("p", {class: "muted"}, unavailableText()),
      ),
      regularBrowserCard(),
    ];
  }
  const copies = listOf("copies").filter((copy) => copy && typeof copy === "object");
  const copyLines = (kind) => copies.filter((copy) => copy.kind === kind).map(copyLine);
  return [
    protectionBanner(),
    pageHeading("应用网络", "AI 应用使用环境指定的网络节点，普通浏览器独立联网"),
    networkCard(
      "AI 应用",
      T("随环境启动"),
      quorlEl("p", {}, T("在环境详情中选择「同时打开」，可随浏览器一起启动 AI 应用的专用副本。该副本只能通过环境指定的网络节点联网，登录页和链接会在环境浏览器中打开。")),
      quorlEl("h3", {}, T("桌面应用")),
      quorlEl("div", {class: "details"}, copyLines("desktop")),
      quorlEl("h3", {}, T("命令行工具")),
      quorlEl("p", {class: "muted"}, T("命令行工具会在一个新的命令行窗口里打开，登录状态和配置按环境分开保存。")),
      quorlEl("div", {class: "details"}, copyLines("cli")),
      quorlEl(
        "p",
        {class: "message warning"},
        T("指定连接、Quorl 或系统保护组件发生故障时，应停止联网，并禁止自动改用其他连接。该行为须通过实际故障测试确认。安装或升级应用后，可在「设置」中重新准备系统级保护以更新专用副本。"),
      ),
    ),
    regularBrowserCard(),
  ];
}

// A card with its title and the small note on the right of the title.
function networkCard(title, note, ...content) {
  return quorlEl(
    "section",
    {class: "card"},
    quorlEl("div", {class: "card-head"}, quorlEl("h2", {}, T(title)), note ? quorlEl("small", {class: "card-note"}, note) : null),
    ...content,
  );
}

// One dedicated copy: its label and whether it has been prepared.
function copyLine(copy) {
  const version = copy.version;
  let state;
  if (typeof version === "string" && version !== "") state = T("专用副本 {version}", {version});
  else if (version === "") state = T("已准备专用副本");
  else state = T("本机没有安装，或还没有准备专用副本");
  return quorlEl("div", {class: "detail"}, quorlEl("span", {}, String(copy.label ?? copy.name ?? "")), quorlEl("span", {}, state));
}

function regularBrowserCard() {
  return networkCard(
    "普通浏览器",
    T("独立联网 · 出口待确认"),
    quorlEl("p", {}, T("普通浏览器使用自己的网络设置。Quorl 会保留其他网络工具和系统代理的设置。如需确认 Chrome 的出口 IP，请单独检测。")),
  );
}

SECTIONS.applicationRoutes = renderAppNetwork;
