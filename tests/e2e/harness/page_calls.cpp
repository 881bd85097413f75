/*
 * Drives the page's window.__QUORL__ API and its fetch through WebDriver's asynchronous script
 * execution, where the script's last argument is the callback that settles the call.
 * wait_for_page_api polls until the document is complete and the API object exists, so it belongs
 * before any invoke.
 */
#include "page_calls.h"

namespace quorl::e2e {

Result<InvokeOutcome> invoke(WebDriver& driver, std::string_view command, json args) {
  // The promise outcome is folded into an object with either a value key or a rejection key. An
  // undefined result is sent as null, so a command that resolves with nothing still sets value.
  auto settled = driver.execute_async(R"(
    const [name, args, done] = arguments;
    window.__QUORL__.invoke(name, args).then(
        (value) => done({value: value === undefined ? null : value}),
        (rejection) => done({rejection}));
  )",
                                      json::array({command, std::move(args)}));
  if (!settled) return std::unexpected(settled.error());
  InvokeOutcome outcome;
  if (settled->contains("value")) outcome.value = (*settled)["value"];
  if (settled->contains("rejection")) outcome.rejection = (*settled)["rejection"];
  return outcome;
}

Status wait_for_page_api(WebDriver& driver) {
  return driver.wait_until(
      "return document.readyState === 'complete' && typeof window.__QUORL__ === 'object';");
}

Result<json> fetch_in_page(WebDriver& driver, std::string_view path) {
  return driver.execute_async(R"(
    const [path, done] = arguments;
    fetch(path).then(async (response) => done({
      status: response.status,
      contentType: response.headers.get('content-type'),
      policy: response.headers.get('content-security-policy'),
      text: await response.text(),
    }), (error) => done({error: String(error)}));
  )",
                              json::array({path}));
}

}  // namespace quorl::e2e
