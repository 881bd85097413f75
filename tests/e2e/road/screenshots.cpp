// Screenshots of the pages in the real client, in both languages, with every stand-in:
//   quorl_screenshots STATES_FILE OUTPUT_FOLDER [NAME_PART]
// scripts/screenshots runs it on a private display. STATES_FILE lists the states to show (see
// screenshot-states.json); NAME_PART, when given, limits the run to the states whose name holds
// it (the stages that lead to them still run).
//
// The client goes through its stages in order: "signed-out" (vault page), "signed-in" (vault page
// after a browser sign-in), "workspace" with no data ("empty"), then, after the file's "fill"
// scripts, with data ("filled"). Each state of a stage is shown in Chinese and in English: the
// language is stored, the state's "before" steps run, its address (default "vault.html") loaded
// until its "ready" condition holds, its "steps" run, and the window's page written at the
// window's default size to OUTPUT_FOLDER/<name>[.<empty|filled>].<zh|en>.png and then, the window
// shrunk to its minimum size, to <name>[.<empty|filled>].<zh|en>.min.png (both sizes are the main
// window's in the client's configuration); then its "after" steps run at the default size.
// Steps: {"click": css}, {"type": css, "text": t}, {"clear": css}, {"wait": script answering
// true}, {"script": async function body with invoke(name, args)}, {"browser": "normal"|"nothing"},
// {"account_faults": the account service's fault knobs}.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "harness/page_calls.h"
#include "road/mount_table.h"
#include "road/road_world.h"

namespace quorl::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::string_view kPassword = "screenshot workspace";

// A size of the main window and the part of a picture's name that tells it apart.
struct WindowSize {
  int width = 0;
  int height = 0;
  std::string suffix;
};

// The main window's default and minimum sizes, as the client's configuration sets them.
Result<std::vector<WindowSize>> window_sizes(const std::filesystem::path& config_file) {
  auto config = json::parse(read_file(config_file), nullptr, false);
  if (config.is_discarded() || !config.contains("windows"))
    return fail(config_file.string() + ": not the client's configuration");
  for (const auto& window : config["windows"]) {
    if (window.value("label", "") != "main") continue;
    return std::vector<WindowSize>{
        {.width = window.value("width", 0), .height = window.value("height", 0), .suffix = ""},
        {.width = window.value("min_width", 0),
         .height = window.value("min_height", 0),
         .suffix = ".min"}};
  }
  return fail(config_file.string() + ": no window \"main\"");
}

// Runs an async function body with `invoke(name, args)` at hand; answers its value or fails
// with what it threw. The body is part of the driver's script: the pages' policy allows no eval.
std::string script_around(std::string_view body) {
  return "const done = arguments[arguments.length - 1];\n"
         "const invoke = (name, args) => window.__QUORL__.invoke(name, args ?? {});\n"
         "(async () => {\n" +
         std::string(body) +
         "\n})().then((value) => done({value: value ?? null}),\n"
         "            (error) => done({error: String(error)}));\n";
}

struct Shooter {
  RoadWorld& world;
  json file;
  fs::path output;
  std::string only;
  std::vector<WindowSize> sizes;
  std::vector<std::string> failures;

  WebDriver& driver() { return world.driver(); }

  Status run_script(std::string_view body) {
    auto answer = driver().execute_async(script_around(body));
    if (!answer) return fail(answer.error());
    if (answer->contains("error")) return fail((*answer)["error"].get<std::string>());
    return {};
  }

  // Loads `address` (relative to the pages' root) afresh, with the language stored first; an
  // address that differs from the current one only in its fragment is loaded again too.
  Status load(std::string_view address, std::string_view language) {
    auto marked = driver().execute(
        "localStorage.setItem('quorl.language', arguments[1]);"
        "window.__quorlShotMark = true;"
        "const target = new URL('/' + arguments[0], location.href).href;"
        "const samePage = target.split('#')[0] === location.href.split('#')[0];"
        "location.href = target;"
        "if (samePage) location.reload();"
        "return true;",
        json::array({address, language}));
    if (!marked) return fail(marked.error());
    return driver().wait_until(
        "return !window.__quorlShotMark && document.readyState === 'complete' && "
        "typeof window.__QUORL__ === 'object';",
        30s);
  }

  std::string ready_condition(const json& state, std::string_view address) const {
    if (state.contains("ready")) return state["ready"].get<std::string>();
    const json by_page = file.value("ready", json::object());
    for (const auto& [prefix, condition] : by_page.items())
      if (address.starts_with(prefix)) return condition.get<std::string>();
    return "return true;";
  }

  Status run_step(const json& step) {
    if (step.contains("click")) return driver().click(step["click"].get<std::string>());
    if (step.contains("type"))
      return driver().type(step["type"].get<std::string>(), step.value("text", ""));
    if (step.contains("clear")) return driver().clear(step["clear"].get<std::string>());
    if (step.contains("wait")) return driver().wait_until(step["wait"].get<std::string>(), 60s);
    if (step.contains("script")) return run_script(step["script"].get<std::string>());
    if (step.contains("account_faults")) {
      world.set_account_faults(step["account_faults"]);
      return {};
    }
    if (step.contains("browser")) {
      world.set_browser_mode(step["browser"].get<std::string>());
      return {};
    }
    return fail("unknown step " + step.dump());
  }

  Status run_steps(const json& steps) {
    for (const auto& step : steps) {
      if (auto done = run_step(step); !done) return fail(step.dump() + ": " + done.error());
    }
    return {};
  }

  Status shoot(const json& state, std::string_view data, std::string_view language) {
    const std::string address = state.value("address", "vault.html");
    if (auto before = run_steps(state.value("before", json::array())); !before) return before;
    if (auto loaded = load(address, language); !loaded) return loaded;
    if (auto ready = driver().wait_until(ready_condition(state, address), 30s); !ready)
      return ready;
    if (auto steps = run_steps(state.value("steps", json::array())); !steps) return steps;
    // Fonts, pictures and transitions settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(state.value("settle_ms", 400)));
    std::string name = state["name"].get<std::string>();
    if (!data.empty()) name += "." + std::string(data);
    name += "." + std::string(language);
    for (const auto& size : sizes) {
      if (auto shot = shoot_at(size, name + size.suffix + ".png"); !shot) return shot;
    }
    if (auto restored = resize(sizes.front()); !restored) return restored;
    return run_steps(state.value("after", json::array()));
  }

  // Gives the window `size` and waits until the page has been laid out for it.
  Status resize(const WindowSize& size) {
    if (auto resized = driver().set_window_size(size.width, size.height); !resized) return resized;
    const std::string fits = "return window.innerWidth === " + std::to_string(size.width) +
                             " && window.innerHeight === " + std::to_string(size.height) + ";";
    if (auto laid_out = driver().wait_until(fits, 30s); !laid_out) return laid_out;
    // Two frames: whatever the page does on a new size has been drawn.
    return run_script(
        "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));");
  }

  Status shoot_at(const WindowSize& size, const std::string& file_name) {
    if (auto resized = resize(size); !resized) return resized;
    auto png = driver().screenshot();
    if (!png) return fail(png.error());
    std::ofstream(output / file_name, std::ios::binary | std::ios::trunc) << *png;
    std::cout << "  " << file_name << "\n" << std::flush;
    return {};
  }

  void shoot_stage(std::string_view stage, std::string_view data = {}) {
    std::cout << stage << (data.empty() ? "" : " (" + std::string(data) + ")") << "\n";
    for (const auto& state : file["states"]) {
      if (state.value("stage", "") != stage) continue;
      const std::string name = state.value("name", "");
      if (!only.empty() && name.find(only) == std::string::npos) continue;
      const auto datas = state.value("data", json::array({"empty", "filled"}));
      if (!data.empty() && std::find(datas.begin(), datas.end(), json(data)) == datas.end())
        continue;
      for (const char* language : {"zh", "en"}) {
        if (auto shot = shoot(state, data, language); !shot) {
          failures.push_back(name + " " + language + ": " + shot.error());
          std::cout << "  FAILED " << failures.back() << "\n" << std::flush;
        }
      }
    }
  }
};

Status run(Shooter& shooter) {
  RoadWorld& world = shooter.world;
  if (auto started = world.start(); !started) return started;
  if (auto opened = world.open_client(); !opened) return opened;
  shooter.shoot_stage("signed-out");

  world.set_browser_mode("normal");
  if (auto loaded = shooter.load("vault.html", "zh"); !loaded) return loaded;
  auto profile = invoke(shooter.driver(), "account_login", {{"register", false}});
  if (!profile || !profile->value) return fail("sign-in failed" + world.logs());
  shooter.shoot_stage("signed-in");

  // Bind and open as a person does, then let the control host serve this workspace.
  if (auto loaded = shooter.load("vault.html", "zh"); !loaded) return loaded;
  for (auto step : {json{{"wait",
                          "return !document.getElementById('bind').disabled && "
                          "!document.getElementById('unlock').hidden;"}},
                    json{{"type", "#password"}, {"text", kPassword}}, json{{"click", "#bind"}},
                    json{{"wait", "return location.pathname.endsWith('index.html');"}}}) {
    if (auto done = shooter.run_step(step); !done) return fail("opening: " + done.error());
  }
  const auto mounted = mounts_under(world.volumes());
  if (mounted.size() != 1) return fail("no workspace volume after opening");
  world.write_control_host(mounted.front().point / "Workspace");
  shooter.shoot_stage("workspace", "empty");

  for (const auto& script : shooter.file.value("fill", json::array())) {
    if (auto filled = shooter.run_script(script.get<std::string>()); !filled)
      return fail("filling the workspace: " + filled.error());
  }
  shooter.shoot_stage("workspace", "filled");
  return {};
}

}  // namespace
}  // namespace quorl::e2e

int main(int argc, char** argv) {
  using namespace quorl::e2e;
  if (argc < 3) {
    std::fprintf(stderr, "usage: quorl_screenshots STATES_FILE OUTPUT_FOLDER [NAME_PART]\n");
    return 2;
  }
  auto file = json::parse(read_file(argv[1]), nullptr, false);
  if (!file.is_object() || !file["states"].is_array()) {
    std::fprintf(stderr, "%s: not a states file\n", argv[1]);
    return 2;
  }
  auto sizes = window_sizes(QUORL_APP_CONFIG);
  if (!sizes) {
    std::fprintf(stderr, "%s\n", sizes.error().c_str());
    return 2;
  }
  std::filesystem::create_directories(argv[2]);
  RoadWorld world({.client = QUORL_CLIENT_BINARY,
                   .account_service = QUORL_ACCOUNT_SERVICE,
                   .browser = QUORL_BROWSER,
                   .account_origin = QUORL_ACCOUNT_ORIGIN});
  Shooter shooter{.world = world,
                  .file = std::move(file),
                  .output = argv[2],
                  .only = argc > 3 ? argv[3] : "",
                  .sizes = std::move(*sizes)};
  auto done = run(shooter);
  if (!done) shooter.failures.push_back(done.error());
  (void)world.close_client();
  for (const auto& failure : shooter.failures)
    std::fprintf(stderr, "failed: %s\n", failure.c_str());
  return shooter.failures.empty() ? 0 : 1;
}
