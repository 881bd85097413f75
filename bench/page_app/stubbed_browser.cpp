/*
 * Runs the baseline side of the benchmarks: MiniBrowser under WebKitWebDriver, showing pages from
 * a loopback site that injects the page-API stub and serves the StubAnswers table with it. start
 * checks the binary and starts the site. It then starts the driver with a private profile
 * environment, opens MiniBrowser in automation mode and navigates to the vault page. The
 * destructor closes the driver when one was started.
 */
#include "page_app/stubbed_browser.h"

#include "page_app/pages_with_script.h"

namespace quorl::bench {

std::vector<std::string> private_profile_env(const std::filesystem::path& root) {
  // Every folder the browser would use lies under root, so a run shares no profile with the
  // user's. GTK_A11Y=none turns off GTK's accessibility support.
  return process::environment_with({{"HOME", (root / "home").string()},
                                    {"XDG_DATA_HOME", (root / "data").string()},
                                    {"XDG_CACHE_HOME", (root / "cache").string()},
                                    {"XDG_CONFIG_HOME", (root / "config").string()},
                                    {"XDG_STATE_HOME", (root / "state").string()},
                                    {"GTK_A11Y", "none"}});
}

// answers_ is declared before site_, so it is built earlier and destroyed later than the site
// whose handler captures it. serve_on runs here because it must come before site_.start().
StubbedBrowser::StubbedBrowser() : site_(stubbed_pages()) {
  answers_.serve_on(site_);
}

StubbedBrowser::~StubbedBrowser() {
  if (driver_) driver_->close();
}

Result<std::unique_ptr<StubbedBrowser>> StubbedBrowser::start(const std::filesystem::path& root) {
  const std::string binary = QUORL_BENCH_MINIBROWSER;
  if (!std::filesystem::is_regular_file(binary))
    return fail("WebKitGTK's MiniBrowser is not installed at " + binary);
  std::unique_ptr<StubbedBrowser> browser(new StubbedBrowser());
  // The site must be listening before the driver navigates to its URL below.
  QUORL_TRY(browser->site_.start());
  browser->driver_ = QUORL_TRY(BenchDriver::start(private_profile_env(root), root / "driver.log"));
  // Given the address on its command line, MiniBrowser would open a second window beside the
  // driven one: the driver sends it there.
  (void)QUORL_TRY(browser->driver_->open(binary, {"--automation"}));
  QUORL_TRY(browser->driver_->navigate(browser->site_.url("/vault.html")));
  return browser;
}

Status StubbedBrowser::match_viewport(int width, int height) {
  return driver_->match_viewport(width, height);
}

PageScript StubbedBrowser::page() {
  return [this](std::string_view script, const nlohmann::json& args) {
    return driver_->execute(script, args);
  };
}

TreeMemory StubbedBrowser::memory() const {
  return memory_of(descendants_of(driver_->pid()));
}

}  // namespace quorl::bench
