#pragma once

#include <string>

#include "webdriver.h"

namespace quorl::e2e {

// What window.__QUORL__.invoke settled with: exactly one of the two is set.
struct InvokeOutcome {
  std::optional<json> value;
  std::optional<json> rejection;  // as the page received it (the message text)
};

// Calls a command through the page API of the driven page.
[[nodiscard]] Result<InvokeOutcome> invoke(WebDriver& driver, std::string_view command,
                                           json args = json::object());

// Waits until the page has loaded and the page API is present.
[[nodiscard]] Status wait_for_page_api(WebDriver& driver);

// Runs `fetch(path)` in the page: {status, contentType, policy, text}.
[[nodiscard]] Result<json> fetch_in_page(WebDriver& driver, std::string_view path);

}  // namespace quorl::e2e
