// The "platforms" tab: the sites that channels belong to.
function renderPlatforms() {
  const platforms = listOf("platforms");
  const listed = platforms.filter((platform) => containsText(String(platform.name ?? "") + String(platform.url ?? ""), S.channelSearch));
  return [
    quorlEl("div", {class: "toolbar"}, channelSearchInput("搜索平台名称或网址"), refreshButton()),
    listed.length
      ? quorlEl("div", {class: "list"}, ...listed.map(platformEntry))
      : platforms.length
        ? emptyBox("没有匹配的平台", "试试其他名称或网址关键词。")
        : emptyBox("还没有平台", "点击“新建平台”，填写平台名称和网站地址。"),
  ];
}

function platformEntry(platform) {
  const count = listOf("channels").filter((channel) => channel.platform_id === platform.id).length;
  const busy = busyNow();
  return quorlEl(
    "article",
    {class: "item platform", tabindex: "-1", "data-focus-holder": "platform"},
    quorlEl(
      "div",
      {class: "item-head"},
      quorlEl("div", {class: "item-title"}, quorlEl("strong", {}, String(platform.name ?? "")), quorlEl("small", {class: "muted mono"}, String(platform.url ?? ""))),
      badge(T("{count} 个渠道", {count: String(count)})),
      quorlEl("button", {type: "button", class: "btn", "data-action": "platform-edit", "data-id": platform.id, disabled: busy}, T("编辑")),
      quorlEl(
        "button",
        {
          type: "button",
          class: "btn danger",
          "data-action": "platform-remove",
          "data-id": platform.id,
          title: tx(count ? "请先调整或删除此平台关联的渠道" : "删除平台"),
          disabled: busy || count > 0,
        },
        T("删除"),
      ),
    ),
  );
}
