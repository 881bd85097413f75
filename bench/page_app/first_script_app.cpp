// The client's start as the start-to-first-script benchmark sees it: the framework with the
// client's context, single-instance hand-off and dialog plug-in, opening the vault page with a
// marker script put first. When the marker runs, the application prints "first-script" on its
// standard output and ends.
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string_view>

#include "framework/builder.h"
#include "harness/report.h"
#include "page_app/bench_context.h"
#include "page_app/pages_with_script.h"

namespace quorl::bench {
namespace {

constexpr std::string_view kAnnouncement = "first-script\n";

bool handle(fw::Request&& request) {
  if (request.command != "bench_first_script") return false;
  (void)!::write(STDOUT_FILENO, kAnnouncement.data(), kAnnouncement.size());
  request.respond(nlohmann::json(nullptr));
  request.app->request_exit(0);
  return true;
}

}  // namespace
}  // namespace quorl::bench

int main() {
  using namespace quorl;
  signal(SIGPIPE, SIG_IGN);
  fw::Builder builder;
  builder.single_instance([](fw::AppHandle&, std::vector<std::string>, std::string) {})
      .dialog_plugin()
      .invoke_handler(bench::handle);
  auto application =
      builder.build(bench::bench_app_context("vault.html", bench::marked_vault_page()));
  if (!application)
    return bench::finish("first-script", fail("cannot start: " + application.error()));
  (*application)->run([](fw::AppHandle&, fw::RunEvent) {});
}
