// The activity-log section: the core program's change log, newest as it reports them.
const DOCUMENT_ICON = "M6 3h9l4 4v14H6zM15 3v4h4";

function renderAudit() {
  const entries = listOf("audit").filter((entry) => entry && typeof entry === "object");
  return [
    pageHeading("操作记录", "查看本地配置变更与操作时间，区分配置操作与实际网络验证"),
    noticeBox("这里记录配置变更。查看每次运行的网络事件，请打开环境详情中的「会话记录」。指定连接失效时能否停止联网，需单独测试。", "warning"),
    entries.length
      ? quorlEl("div", {class: "card audit-list"}, entries.map(auditRow))
      : emptyBox("暂时没有记录", "保存环境、节点和应用出口计划后，这里会记录相应操作。"),
  ];
}

function auditRow(entry) {
  return quorlEl(
    "div",
    {class: "audit-row"},
    quorlIcon(DOCUMENT_ICON, 16),
    quorlEl("span", {class: "audit-message grow"}, String(entry.message ?? "")),
    quorlEl("span", {class: "muted audit-time"}, auditTime(entry.at)),
  );
}

// Month, day, hour, minute and second, two digits each, 24-hour, in the interface's locale.
function auditTime(seconds) {
  const at = new Date(Number(seconds) * 1000);
  if (Number.isNaN(at.getTime())) return "";
  return at.toLocaleString(QuorlI18n.locale(), {month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit", second: "2-digit", hourCycle: "h23"});
}

SECTIONS.audit = renderAudit;
