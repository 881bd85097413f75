// Malformed command lines, a missing workspace and refused values: "错误：" on standard
// error, a non-zero status, nothing on standard output and nothing changed.
#include "standin_fixture.h"

namespace quorl::standin::test {
namespace {

using Errors = StandinTest;

// Checks the three signs of a refusal; context is printed with any failure to show which case
// broke.
void expect_refusal(const Outcome& result, const std::string& context) {
  EXPECT_NE(result.exit_status, 0) << context;
  EXPECT_TRUE(result.err.starts_with("错误：")) << context << ": " << result.err;
  EXPECT_TRUE(result.out.empty()) << context << ": " << result.out;
}

TEST_F(Errors, MalformedCommandLines) {
  // Each line breaks one rule: no words, unknown command or subcommand, missing subcommand, an
  // option without its value, too few or too many ids, a repeated option, an unknown option, a
  // missing or surplus word after state, and a missing final argument.
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"frobnicate"},
      {"node"},
      {"node", "rename", "x"},
      {"node", "add", "--name"},
      {"node", "remove"},
      {"node", "remove", "a", "b"},
      {"node", "edit", "a", "--name", "x", "--name", "y", "--region", "us"},
      {"env", "add", "--bogus", "x"},
      {"state"},
      {"state", "--json", "extra"},
      {"backup", "export-encrypted", "a", "b"},
      {"memory-profile", "a"},
  };
  for (const auto& line : lines) expect_refusal(run(line), ::testing::PrintToString(line));
  // A usage error exits with 2, unlike the status 1 of a refused command in the knobs tests.
  EXPECT_EQ(run({"node", "frobnicate"}).exit_status, 2) << "usage errors have their own status";
}

TEST_F(Errors, WorkspaceMustBeAnExistingAbsoluteFolder) {
  const auto missing = root_ / "not-mounted" / "Workspace";
  // Each case pairs a value for the variable (none means unset) with text the error must contain.
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "QUORL_WORKSPACE"},
      {"", "QUORL_WORKSPACE"},
      {"relative/Workspace", "绝对路径"},
      {missing.string(), "工作区目录不存在"},
  };
  for (const auto& [value, expected] : cases) {
    const Outcome result = run({"state", "--json"}, {.env = {{"QUORL_WORKSPACE", value}}});
    expect_refusal(result, value.value_or("(unset)"));
    EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
  }
  // Not even the parent folder may be made on the way.
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path()))
      << "a missing workspace is never created: it would lie outside the encrypted volume";
}

TEST_F(Errors, RefusedValuesChangeNothing) {
  const std::string us_node = add_node("美国节点");
  const std::string environment = add_environment("环境", us_node);
  // A byte copy of the data file, compared after all refusals.
  const std::string before = read_file(workspace_ / "quorl.json");

  // The node serves region us and is used by the environment, which the remove and region-change
  // cases rely on.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"node", "remove", "00000000-0000-0000-0000-000000000000"}, "找不到节点"},
      {{"node", "add", "--name", "x", "--region", "fr", "--kind", "socks5", "--host", "h", "--port",
        "1"},
       "地区无效"},
      {{"node", "add", "--name", "x", "--region", "us", "--kind", "vless", "--host", "h", "--port",
        "1"},
       "socks5 或 http"},
      {{"node", "add", "--name", "x", "--region", "us", "--kind", "socks5", "--host", "h", "--port",
        "70000"},
       "端口"},
      {{"node", "add", "--name", "x", "--region", "us", "--kind", "http", "--host",
        "http://203.0.113.1", "--port", "80"},
       "服务器地址无效"},
      {{"node", "add", "--name", "  ", "--region", "us", "--kind", "http", "--host", "h", "--port",
        "80"},
       "节点名称不能为空"},
      {{"node", "remove", us_node}, "仍被环境使用"},
      {{"node", "edit", us_node, "--name", "x", "--region", "jp"}, "其他地区的环境"},
      {{"node", "auth", us_node, "--mystery"}, "未知选项"},
      {{"env", "add", "--name", "x", "--region", "jp", "--node", us_node, "--scale", "system",
        "--color", "system"},
       "同地区"},
      {{"env", "edit", environment, "--name", "x", "--region", "us", "--node", "none", "--locale",
        "", "--window", "12x800", "--scale", "system", "--color", "system"},
       "窗口大小"},
      {{"env", "add", "--name", "x", "--region", "us", "--node", "", "--scale", "175", "--color",
        "system"},
       "显示比例"},
      {{"platform", "add", "--name", "p", "--url", "ftp://example.com"}, "http://"},
      {{"platform", "add", "--name", "p", "--url", "https://user:pw@example.com"}, "账号和密码"},
      {{"platform", "add", "--name", "p", "--url", "https://exa mple.com"}, "空白"},
      {{"channel", "add", "--name", "c", "--platform", "", "--env", environment, "--note", ""},
       "请选择所属平台"},
      {{"core", "set", "relative/sing-box"}, "绝对路径"},
      {{"core", "set", (root_ / "missing").string()}, "找不到"},
      {{"diagnostics", "export", "relative.json"}, "绝对路径"},
  };
  for (const auto& [line, expected] : cases) {
    const Outcome result = run(line);
    expect_refusal(result, ::testing::PrintToString(line));
    EXPECT_NE(result.err.find(expected), std::string::npos)
        << ::testing::PrintToString(line) << ": " << result.err;
  }
  // Every case was refused without writing the data file.
  EXPECT_EQ(read_file(workspace_ / "quorl.json"), before);
}

}  // namespace
}  // namespace quorl::standin::test
