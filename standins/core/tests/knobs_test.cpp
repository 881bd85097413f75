// The control file's fault knobs and the run log.
#include <signal.h>

#include <fstream>

#include "standin_fixture.h"

namespace quorl::standin::test {
namespace {

using Knobs = StandinTest;

TEST_F(Knobs, FailRefusesTheNamedCommandOnly) {
  // A key names a whole command line such as "node add", or just a command word, which then covers
  // all its subcommands.
  control({{"fail", {{"node add", "模拟失败"}, {"platform", "平台全部失败"}}}});
  const Outcome refused = run({"node", "add", "--name", "a", "--region", "us", "--kind", "socks5",
                               "--host", "127.0.0.1", "--port", "1"});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.err, "错误：模拟失败\n");
  EXPECT_NE(run({"platform", "remove", "x"}).err.find("平台全部失败"), std::string::npos);
  // Nothing was stored by the refused add.
  EXPECT_TRUE(state()["nodes"].empty()) << "a refused command changes nothing";
}

TEST_F(Knobs, CannedAnswerGivesExactBytes) {
  // The canned texts come back as is: leading spaces, a carriage return and the chosen exit
  // status.
  control({{"stdout", "  T\n"}, {"stderr", "错误：M\r\n"}, {"exitStatus", 3}});
  const Outcome canned = run({"node", "remove", "x"});
  EXPECT_EQ(canned.exit_status, 3);
  EXPECT_EQ(canned.out, "  T\n");
  EXPECT_EQ(canned.err, "错误：M\r\n");

  // Limited to one command, the others work as usual.
  control({{"stdout", "null"}, {"command", "state"}});
  EXPECT_EQ(run({"state", "--json"}).out, "null");
  add_node("照常");
}

TEST_F(Knobs, SignalEndsTheRunAfterItsOutput) {
  // The canned output is written in full before the run ends on the signal.
  control({{"stderr", "部分输出\n"}, {"signal", SIGKILL}});
  const Outcome killed = run({"state", "--json"});
  EXPECT_EQ(killed.signal, SIGKILL);
  EXPECT_EQ(killed.err, "部分输出\n");
}

TEST_F(Knobs, InvalidControlFileIsRefused) {
  std::ofstream(control_file_) << "{not json";
  const Outcome refused = run({"state", "--json"});
  EXPECT_NE(refused.exit_status, 0);
  EXPECT_NE(refused.err.find("控制文件"), std::string::npos);
}

TEST_F(Knobs, RunLogRecordsArgumentsAndInputSize) {
  // The password arrives on standard input; the log must record only its size.
  run({"node", "add", "--name", "a", "--region", "us", "--kind", "socks5", "--host", "127.0.0.1",
       "--port", "1", "--username", "u", "--password", "-"},
      {.input = "秘密\n"});
  run({"state", "--json"});

  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["argv"][0], "node");
  // Sixteen words: every argument is logged, including "-" for the password.
  EXPECT_EQ(lines[0]["argv"].size(), 16u);
  EXPECT_EQ(lines[0]["stdinBytes"], std::string("秘密\n").size());
  EXPECT_EQ(lines[0]["workspace"], workspace_.string());
  EXPECT_EQ(lines[1]["argv"], nlohmann::json::array({"state", "--json"}));
  EXPECT_EQ(lines[1]["stdinBytes"], 0);
  // The secret's bytes appear nowhere in the log file.
  EXPECT_EQ(read_file(log_file_).find("秘密"), std::string::npos);
}

}  // namespace
}  // namespace quorl::standin::test
