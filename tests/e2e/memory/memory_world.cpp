/*
 * Drives a whole client, with its account service and browser, through the browser driver as a
 * person would. open_workspace must run first: it starts the world, signs in, binds the device,
 * opens the workspace and finds the mounted volume that sets the library path. The navigation
 * helpers then reach the memory pages and wait for kMemoryReady. The other helpers either poll a
 * script until it answers true (wait_for, wait_text, click_text, choose) or call into the page:
 * raw scripts, client commands, or the page's brain object.
 */
#include "memory/memory_world.h"

#include <fstream>

#include "harness/page_calls.h"
#include "road/mount_table.h"

namespace quorl::e2e {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The password typed when binding this device.
constexpr std::string_view kPassword = "memory workspace password";

// The memory pages' app has drawn its shell and left the "preparing" state of the lock.
constexpr std::string_view kMemoryReady = R"(
  return document.readyState === 'complete' && typeof window.brain === 'object' &&
      document.querySelector('.quorl-shell') !== null &&
      (document.querySelector('.quorl-topbar') !== null || document.querySelector('.lock-form input') !== null);
)";

}  // namespace

// Runs `script` every 50 ms until it answers exactly true. Any other value, or an error, counts as
// "not yet" and is kept as the last answer. At the deadline, the failure reports the script, its
// arguments and that last answer, which stays null if the loop never ran.
Status MemoryWorld::wait_for(std::string_view script, json args, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  json last;
  while (std::chrono::steady_clock::now() < deadline) {
    auto answer = driver().execute(script, args);
    if (answer && *answer == json(true)) return {};
    last = answer ? *answer : json(answer.error());
    std::this_thread::sleep_for(50ms);
  }
  return fail("still not true: " + std::string(script) + " " + args.dump() + " (last answer " +
              last.dump() + ")");
}

// The client, account service, browser and account origin come from build-time definitions.
MemoryWorld::MemoryWorld()
    : world_({.client = QUORL_CLIENT_BINARY,
              .account_service = QUORL_ACCOUNT_SERVICE,
              .browser = QUORL_BROWSER,
              .account_origin = QUORL_ACCOUNT_ORIGIN}) {}

Status MemoryWorld::open_workspace() {
  // A world that fails to start is reported as is, before any file is written under its root.
  if (auto started = world_.start(); !started) return started;
  // The world has the memory stand-in announce a fixed lock state; these tests need the
  // stand-in's own, so its scenario file becomes empty.
  std::ofstream(world_.root() / "memory-scenario.json", std::ios::trunc) << "{}";
  if (auto opened = world_.open_client(); !opened) return opened;
  // Sign in, bind this device and open the workspace by clicking, as a person does.
  if (auto shown = driver().wait_until(
          "return !document.getElementById('login').hidden && !document.getElementById('login').disabled;",
          30s);
      !shown)
    return fail("no sign-in button: " + shown.error());
  if (auto clicked = driver().click("#login"); !clicked) return clicked;
  if (auto signed_in = driver().wait_until(
          "return !document.getElementById('unlock').hidden && !document.getElementById('open').disabled;",
          90s);
      !signed_in)
    return fail("sign-in: " + signed_in.error() + world_.logs());
  // Binding uses the fixed password, after which the client moves to the workspace's index.html.
  if (auto typed = driver().type("#password", kPassword); !typed) return typed;
  if (auto clicked = driver().click("#bind"); !clicked) return clicked;
  if (auto moved = driver().wait_until("return location.pathname.endsWith('index.html');", 90s);
      !moved)
    return fail("the workspace did not open: " + moved.error() + world_.logs());
  // Exactly one volume must be mounted; none or several is treated as failure. Its Workspace
  // folder becomes the control host, and Projects/Default becomes the library path that tests
  // write into.
  const auto mounted = mounts_under(world_.volumes());
  if (mounted.size() != 1) return fail("no workspace volume after opening");
  world_.write_control_host(mounted.front().point / "Workspace");
  library_ = mounted.front().point / "Projects" / "Default";
  return {};
}

// The memory pages are reached through the workspace's own navigation link, not by address.
Status MemoryWorld::open_memory_from_workspace() {
  if (auto ready = driver().wait_until(
          "return document.querySelector('#nav [data-memory-page=projects]') !== null;", 30s);
      !ready)
    return ready;
  if (auto clicked = driver().click("#nav [data-memory-page=projects]"); !clicked) return clicked;
  return driver().wait_until(kMemoryReady, 60s);
}

Status MemoryWorld::load_memory(std::string_view fragment) {
  // A new address that differs only in its fragment would not load the page again.
  auto moved = script(
      "window.__memoryLoadMark = true;"
      "const target = new URL('memory/index.html' + arguments[0],"
      "                       location.href.replace(/memory\\/.*$/, ''));"
      "if (target.pathname === location.pathname) {"
      "  history.replaceState(null, '', target.href);"
      "  location.reload();"
      "} else {"
      "  location.href = target.href;"
      "}"
      "return true;",
      json::array({fragment}));
  // A script error while navigating is passed on as a failure.
  if (!moved) return fail(moved.error());
  // The mark disappears only on the new document, so kMemoryReady is not checked against the old
  // page.
  if (auto gone = driver().wait_until("return !window.__memoryLoadMark;", 30s); !gone) return gone;
  return driver().wait_until(kMemoryReady, 60s);
}

// The matching element is tagged with a data attribute so that the driver can perform a real click
// on it. Earlier tags are removed first, so only one element carries the mark. The match needs the
// exact trimmed text and an enabled element, and is retried for up to 30 s.
Status MemoryWorld::click_text(std::string_view text, std::string_view css) {
  auto marked = wait_for(
      "const [css, text] = arguments;"
      "document.querySelectorAll('[data-e2e-target]').forEach((e) => e.removeAttribute('data-e2e-target'));"
      "const found = Array.from(document.querySelectorAll(css)).find("
      "    (e) => e.textContent.trim() === text && !e.disabled);"
      "if (!found) return false;"
      "found.setAttribute('data-e2e-target', '1');"
      "return true;",
      json::array({css, text}), 30s);
  if (!marked) return fail("no enabled \"" + std::string(text) + "\": " + marked.error());
  return driver().click("[data-e2e-target]");
}

// Waits until the select exists and has an option with that value. The value is then set through
// HTMLSelectElement's own setter, and a bubbling change event is sent, so the page's listeners
// react as they would to a choice by hand.
Status MemoryWorld::choose(std::string_view css, std::string_view value) {
  if (auto present = wait_for("return document.querySelector(arguments[0]) !== null && "
                              "Array.from(document.querySelector(arguments[0]).options)"
                              "    .some((o) => o.value === arguments[1]);",
                              json::array({css, value}));
      !present)
    return present;
  auto chosen = script(
      "const select = document.querySelector(arguments[0]);"
      "select.focus();"
      "Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, arguments[1]);"
      "select.dispatchEvent(new Event('change', {bubbles: true}));"
      "return select.value === arguments[1];",
      json::array({css, value}));
  if (!chosen) return fail(chosen.error());
  // The select did not keep the value, so the option could not be chosen.
  if (*chosen != json(true)) return fail(std::string(value) + " cannot be chosen in " + std::string(css));
  return {};
}

// innerText holds only rendered text, so hidden elements do not satisfy the wait.
Status MemoryWorld::wait_text(std::string_view text) {
  return wait_for("return document.body.innerText.includes(arguments[0]);", json::array({text}),
                  30s);
}

Result<json> MemoryWorld::script(std::string_view body, json args) {
  return driver().execute(body, std::move(args));
}

// A driver error is passed through unchanged; a command the client rejects becomes a failure that
// names the command and its rejection.
Result<json> MemoryWorld::invoke(std::string_view command, json args) {
  auto outcome = e2e::invoke(driver(), command, std::move(args));
  if (!outcome) return std::unexpected(outcome.error());
  if (outcome->rejection) return fail(std::string(command) + " was refused: " + outcome->rejection->dump());
  return *outcome->value;
}

// The driver supplies its completion callback as the last argument. An undefined result becomes
// null, so "value" is always present on success, and a rejection is turned into a string that
// names the method in the failure.
Result<json> MemoryWorld::brain(std::string_view method, json args) {
  auto settled = driver().execute_async(R"(
    const [method, args, done] = arguments;
    window.brain[method](...args).then(
        (value) => done({value: value === undefined ? null : value}),
        (rejection) => done({rejection: String(rejection)}));
  )",
                                        json::array({method, std::move(args)}));
  if (!settled) return std::unexpected(settled.error());
  if (settled->contains("rejection"))
    return fail(std::string(method) + " failed: " + (*settled)["rejection"].get<std::string>());
  return (*settled)["value"];
}

}  // namespace quorl::e2e
