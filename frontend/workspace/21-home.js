// The home section: the introduction, the workspace overview and the protection state.
function renderHome() {
  return [
    homeIntro(),
    overviewCard(),
    canLaunch() ? footnote(T("系统级保护"), " · ", T("启动前核验")) : protectionBanner({hint: true}),
  ];
}

function homeIntro() {
  return quorlEl(
    "section",
    {class: "home-intro"},
    quorlEl(
      "div",
      {class: "home-intro-text"},
      quorlEl("p", {class: "home-category"}, T("Quorl · 智能体指纹浏览器")),
      quorlEl("h1", {}, T("AI 时代的浏览器工作台")),
      quorlEl("p", {class: "home-lead"}, T("与 Claude、Codex、Gemini、Cursor 或 DeepSeek 一起工作。")),
      quorlEl("p", {}, T("按项目管理浏览器环境，让经验在人与 AI 之间传递。")),
      quorlEl(
        "div",
        {class: "home-actions"},
        quorlEl("button", {type: "button", class: "btn primary", "data-section": "environments"}, T("进入环境"), " →"),
        quorlEl("button", {type: "button", class: "btn", "data-memory-page": "projects"}, T("查看项目记忆")),
      ),
    ),
    quorlEl(
      "div",
      {class: "home-art", "aria-hidden": "true"},
      quorlEl("span", {class: "home-art-circle"}),
      quorlEl("span", {class: "home-art-ring"}),
      quorlEl("span", {class: "home-art-mark"}),
    ),
  );
}

function overviewCard() {
  const figure = (label, count) =>
    quorlEl("div", {class: "overview-figure"}, quorlEl("span", {class: "overview-label"}, T(label)), quorlEl("strong", {}, String(count)));
  return quorlEl(
    "section",
    {class: "card"},
    quorlEl("h2", {}, T("工作区概览")),
    quorlEl(
      "div",
      {class: "overview"},
      figure("浏览器环境", listOf("environments").length),
      figure("业务渠道", listOf("channels").length),
      figure("网络节点", listOf("nodes").length),
    ),
  );
}

SECTIONS.home = renderHome;
