// The "channels" tab: each channel links a platform to an environment and starts it.
function renderChannels() {
  const platforms = listOf("platforms");
  const channels = listOf("channels");
  const listed = listedChannels();
  return [
    quorlEl(
      "div",
      {class: "toolbar"},
      channelSearchInput("搜索渠道、平台或环境"),
      quorlEl(
        "select",
        {id: "platform-filter", "aria-label": tx("平台")},
        quorlEl("option", {value: "", selected: S.platform === ""}, T("全部平台")),
        ...platforms.map((platform) => quorlEl("option", {value: String(platform.id), selected: S.platform === platform.id}, String(platform.name ?? ""))),
      ),
      refreshButton(),
    ),
    listed.length
      ? quorlEl("div", {class: "list"}, ...listed.map(channelEntry))
      : channels.length
        ? emptyBox("没有匹配的渠道", "试试其他关键词，或将平台筛选改为“全部平台”。")
        : emptyBox("还没有渠道", platforms.length ? "添加一个渠道，选好所属平台和浏览器环境，即可从这里启动。" : "先添加常用平台，再建立渠道并关联浏览器环境。"),
  ];
}

function channelSearchInput(placeholder) {
  return quorlEl("input", {
    type: "search",
    id: "channel-search",
    class: "search",
    placeholder: tx(placeholder),
    "aria-label": tx(placeholder),
    autocomplete: "off",
    value: S.channelSearch,
  });
}

function refreshButton() {
  return quorlEl("button", {type: "button", class: "btn", "data-action": "refresh", title: tx("重新读取本地渠道资料")}, T("刷新"));
}

function findPlatform(id) {
  return listOf("platforms").find((platform) => platform.id === id) || null;
}

function listedChannels() {
  return listOf("channels").filter((channel) => {
    if (S.platform !== "" && channel.platform_id !== S.platform) return false;
    const platform = findPlatform(channel.platform_id);
    const env = findEnvironment(channel.environment_id);
    return [channel.name, platform && platform.name, env && env.name].some((text) => containsText(text, S.channelSearch));
  });
}

function channelEntry(channel) {
  const platform = findPlatform(channel.platform_id);
  const env = findEnvironment(channel.environment_id);
  const phase = env ? environmentPhase(env) : "idle";
  const busy = busyNow();
  return quorlEl(
    "article",
    {class: "item channel", tabindex: "-1", "data-focus-holder": "channel"},
    quorlEl(
      "div",
      {class: "item-head"},
      quorlEl(
        "div",
        {class: "item-title"},
        quorlEl("strong", {}, String(channel.name ?? "")),
        quorlEl(
          "small",
          {class: "muted"},
          platform ? String(platform.name ?? "") : T("平台不可用"),
          " · ",
          env ? String(env.name ?? "") : T("环境不可用"),
        ),
      ),
      env ? phaseBadge(env) : badge(T("待关联环境"), "amber"),
      quorlEl("button", {type: "button", class: "btn", "data-action": "channel-edit", "data-id": channel.id, disabled: busy}, T("编辑")),
      quorlEl("button", {type: "button", class: "btn danger", "data-action": "channel-remove", "data-id": channel.id, disabled: busy}, T("删除")),
    ),
    channel.note ? quorlEl("p", {class: "channel-note"}, String(channel.note)) : null,
    quorlEl(
      "div",
      {class: "item-foot"},
      quorlEl("span", {class: "muted"}, T("指定节点：{node}", {node: channelNodeName(env)})),
      quorlEl("span", {class: "grow"}),
      ["running", "starting", "stopping"].includes(phase)
        ? quorlEl("button", {type: "button", class: "btn", "data-action": "env-stop", "data-id": env.id, disabled: busy}, T(phase === "stopping" ? "重试停止" : "停止"))
        : null,
      quorlEl(
        "button",
        {
          type: "button",
          class: "btn primary",
          "data-action": "channel-launch",
          "data-id": channel.environment_id ?? "",
          disabled: busy || !env || phase === "starting" || phase === "stopping" || (env && launchBlocked(env)),
        },
        T(phase === "running" ? "显示窗口" : "启动环境"),
      ),
    ),
  );
}

// The node of a channel's environment by name; a channel names no other reason, so a node that
// is gone reads as none chosen.
function channelNodeName(env) {
  const node = env ? findNode(env.nodeId) : null;
  return node ? String(node.name ?? "") : tx("未选择节点");
}
