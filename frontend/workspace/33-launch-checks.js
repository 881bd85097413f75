// The launch-check panel of a run: five stages, how far the run got, and its output.
const OUTPUT_LINES = 80;

function checksPanel(session, id) {
  const stage = Number.isFinite(Number(session.stage)) ? Number(session.stage) : 0;
  const done = session.admitted ? 5 : Math.max(0, stage - 1);
  const lines = Array.isArray(session.lines) ? session.lines : [];
  const ended = !session.running && typeof session.ended === "string" && session.ended !== "" ? session.ended : null;
  return quorlEl(
    "div",
    {class: "checks"},
    quorlEl(
      "div",
      {class: "checks-head"},
      quorlEl("strong", {}, T(session.running || !session.admitted ? "启动检查" : "上次启动检查")),
      quorlEl("span", {class: "checks-count"}, done + "/5"),
    ),
    quorlEl(
      "div",
      {class: "checks-bars"},
      ...STAGES.map((_, index) => quorlEl("span", {class: "bar " + barState(index + 1, done, stage, session)})),
    ),
    quorlEl(
      "ol",
      {class: "checks-rows"},
      ...STAGES.map((title, index) => {
        const [text, colour] = stageBadge(index + 1, done, stage, session);
        return quorlEl("li", {}, quorlEl("span", {}, T(title)), badge(text, colour));
      }),
    ),
    ended === null ? null : quorlEl("p", {class: session.failed ? "checks-ended failed" : "checks-ended"}, ended),
    quorlEl(
      "details",
      {class: "run-output-block"},
      // Named after its environment, so a redraw (one comes with every event of the run) finds
      // it again and it keeps the focus.
      quorlEl("summary", {id: "run-output-" + id}, T("运行输出")),
      quorlEl("pre", {class: "run-output mono"}, lines.slice(-OUTPUT_LINES).map(String).join("\n")),
    ),
  );
}

// The badge of stage n: the first rule that holds.
function stageBadge(n, done, stage, session) {
  if (n <= done) return ["✓ OK", "teal"];
  if (n === Math.max(1, stage) && session.running) return [T("检查中"), "teal"];
  if (n === stage && session.failed) return [T("未通过"), "red"];
  if (n === stage && !session.running) return [T("已取消"), ""];
  return [T("待检查"), ""];
}

function barState(n, done, stage, session) {
  if (n <= done) return "done";
  if (session.failed && n === stage) return "failed";
  return "pending";
}
