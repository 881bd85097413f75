// Node checks connect only inside 127.0.0.0/8 and answer deterministically elsewhere.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "standin_fixture.h"

namespace quorl::standin::test {
namespace {

using NodeCheck = StandinTest;

// A listening socket on 127.0.0.1 with a port the system picked.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays zero from the value initialisation, so bind takes any free loopback port, and
    // getsockname reads the chosen one back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 4);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    // The port comes back in network byte order and is converted before it is stored.
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { close(); }
  // Closing early keeps the port number known while nothing listens on it, which the closed-port
  // test relies on; setting fd_ to -1 stops the destructor closing the descriptor a second time.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string port() const { return std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(NodeCheck, ReachableLoopbackNodePasses) {
  Listener listener;
  const std::string node = add_node("本机代理", "127.0.0.1", listener.port());
  const Outcome checked = must({"check", node});
  EXPECT_TRUE(checked.out.starts_with("节点「本机代理」核对通过：")) << checked.out;
  EXPECT_EQ(state()["audit"][0]["message"], "检测节点“本机代理”：通过");
}

TEST_F(NodeCheck, ClosedPortAndOutsideHostsFail) {
  Listener closed;
  const std::string port = closed.port();
  // Nothing listens on the port any more, so a connection to it is refused rather than accepted.
  closed.close();
  // The host is given by name, and the refusal message must repeat it as given, followed by the
  // port.
  const std::string refused_node = add_node("已关闭", "localhost", port);
  const std::string outside_node = add_node("外部", "203.0.113.10", "1080");

  const Outcome refused = run({"check", refused_node});
  EXPECT_NE(refused.exit_status, 0);
  EXPECT_NE(refused.err.find("无法连接节点 localhost:" + port), std::string::npos) << refused.err;

  const Outcome outside = run({"check", outside_node});
  EXPECT_NE(outside.exit_status, 0);
  EXPECT_NE(outside.err.find("离线检测"), std::string::npos) << outside.err;
  // A second run of the same outside check must write exactly the same standard error text.
  EXPECT_EQ(run({"check", outside_node}).err, outside.err) << "the answer is deterministic";
}

}  // namespace
}  // namespace quorl::standin::test
