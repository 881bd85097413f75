#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "harness/process_tree.h"
#include "page_app/bench_driver.h"
#include "page_app/loopback_site.h"
#include "page_app/stub_answers.h"
#include "support/result.h"

namespace quorl::bench {

// The environment of a program started by the benchmarks' driver: a private, persistent
// profile (home, data, cache, configuration and state folders) under `root`.
std::vector<std::string> private_profile_env(const std::filesystem::path& root);

// The baseline of the page benchmarks: WebKitGTK's own MiniBrowser under WebKitWebDriver,
// showing the client's files from a loopback site, with the page API answered by the stub and
// the answers it is given.
class StubbedBrowser {
 public:
  // Starts the site, the driver and MiniBrowser with its profile under `root`, showing the
  // vault page.
  [[nodiscard]] static Result<std::unique_ptr<StubbedBrowser>> start(
      const std::filesystem::path& root);
  ~StubbedBrowser();

  StubAnswers& answers() { return answers_; }
  // Resizes the window until its page is `width` by `height` CSS pixels, as the client's.
  [[nodiscard]] Status match_viewport(int width, int height);
  PageScript page();
  // MiniBrowser and everything it started.
  TreeMemory memory() const;

 private:
  StubbedBrowser();

  StubAnswers answers_;
  LoopbackSite site_;
  std::unique_ptr<BenchDriver> driver_;
};

}  // namespace quorl::bench
