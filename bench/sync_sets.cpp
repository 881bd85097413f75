// A synchronisation that finds nothing changed, in the project-memory stand-in, for a library
// whose copy holds few sets against one that holds many: a run must not grow with the history
// its library has gathered. Both libraries live in one service (the stand-in's own library, as
// its request loop runs it) and sync through one shared folder; their runs take turns.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app_lock.h"
#include "dispatch.h"
#include "harness/options.h"
#include "harness/report.h"
#include "harness/samples.h"
#include "harness/temp_folder.h"
#include "settings/parsed_sets.h"
#include "settings/scheduled_runs.h"
#include "store.h"

namespace quorl::bench {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr std::string_view kBench = "sync-sets";
constexpr std::size_t kFewSets = 10;
constexpr std::size_t kWarmUpRounds = 2;
constexpr double kTargetRatio = 2.0;
constexpr std::size_t kFileCounts[] = {50, 300};

void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string note_name(std::size_t index) {
  return "notes/note-" + std::to_string(index) + ".md";
}

// One stand-in service on a data folder of its own, in test mode (two-way synchronisation).
class Service {
 public:
  explicit Service(const fs::path& root) : store_(prepared(root), {}), shared_(root / "shared") {
    memory_standin::app_lock::start(store_);
    memory_standin::settings::start(store_);
  }

  [[nodiscard]] Result<json> call(std::string_view method, json args) {
    auto outcome = memory_standin::dispatch(store_, method, args);
    (void)store_.take_events();
    if (outcome.error) return fail(std::string(method) + ": " + *outcome.error);
    return outcome.result.value_or(json());
  }

  // A two-way library of `files` notes in `folder`, synced once: its first set.
  [[nodiscard]] Result<std::string> add_library(const fs::path& folder, std::size_t files) {
    for (std::size_t i = 0; i < files; ++i)
      write_text(folder / note_name(i), "# Note " + std::to_string(i) + "\n\nfirst words\n");
    if (profile_.empty()) {
      fs::create_directories(shared_);
      auto saved = QUORL_TRY(call("saveProfile", json::array({{{"name", "shared"},
                                                               {"kind", "local"},
                                                               {"scope", "test"},
                                                               {"localRoot", shared_.string()}}})));
      profile_ = saved["profiles"].back()["id"];
    }
    auto made = QUORL_TRY(call("createLibrary", json::array({{{"name", folder.filename().string()},
                                                              {"category", "custom"},
                                                              {"localPath", folder.string()},
                                                              {"profileId", profile_},
                                                              {"syncMode", "sync"}}})));
    std::string id = made["libraries"].back()["id"];
    QUORL_TRY(sync(id));
    return id;
  }

  // One run; refuses a run that did not end well.
  [[nodiscard]] Status sync(const std::string& id) {
    auto snapshot = QUORL_TRY(call("sync", json::array({id})));
    for (const auto& library : snapshot["libraries"])
      if (library["id"] == id && library["status"] != "idle")
        return fail("sync of " + id + " ended " + library.value("lastError", json("")).dump());
    return {};
  }

 private:
  static memory_standin::Places prepared(const fs::path& root) {
    fs::create_directories(root / "Memory");
    write_text(root / "Memory" / "settings.json", R"({"testMode":true})");
    return memory_standin::Places::from_environment(root / "Memory");
  }

  memory_standin::Store store_;
  fs::path shared_;
  std::string profile_;
};

// A library whose copy holds `sets` sets: each run after the first carries one edit.
[[nodiscard]] Result<std::string> library_with_history(Service& service, const fs::path& folder,
                                                       std::size_t files, std::size_t sets) {
  auto id = QUORL_TRY(service.add_library(folder, files));
  for (std::size_t run = 1; run < sets; ++run) {
    write_text(folder / note_name(run % files), "# Note\n\nedit " + std::to_string(run) + "\n");
    QUORL_TRY(service.sync(id));
  }
  return id;
}

Status measure_files(const fs::path& root, std::size_t files, std::size_t many_sets,
                     std::size_t rounds) {
  Service service(root);
  auto few = QUORL_TRY(library_with_history(service, root / "few", files, kFewSets));
  auto many = QUORL_TRY(library_with_history(service, root / "many", files, many_sets));
  // A set read right after it was written is read again on the next run (see ParsedSets): the
  // timing starts once every set has settled.
  std::this_thread::sleep_for(memory_standin::settings::ParsedSets::kSettling);

  for (std::size_t i = 0; i < kWarmUpRounds; ++i) {
    QUORL_TRY(service.sync(few));
    QUORL_TRY(service.sync(many));
  }
  Samples few_samples, many_samples;
  for (std::size_t round = 0; round < rounds; ++round) {
    auto few_run = [&] { return service.sync(few); };
    auto many_run = [&] { return service.sync(many); };
    // Turn about, so that neither always runs on the other's warm caches.
    if (round % 2 == 0) {
      QUORL_TRY(few_samples.add_timed(few_run));
      QUORL_TRY(many_samples.add_timed(many_run));
    } else {
      QUORL_TRY(many_samples.add_timed(many_run));
      QUORL_TRY(few_samples.add_timed(few_run));
    }
  }
  std::string library = std::to_string(files) + " files";
  print_line(kBench, library + ", " + std::to_string(kFewSets) + " sets, median",
             milliseconds(few_samples.median()));
  print_line(kBench, library + ", " + std::to_string(many_sets) + " sets, median",
             milliseconds(many_samples.median()));
  print_line(
      kBench,
      library + ", " + std::to_string(many_sets) + " / " + std::to_string(kFewSets) + " sets",
      times_against(ratio(many_samples.median(), few_samples.median()), kTargetRatio));
  return {};
}

Status measure(std::size_t rounds, std::size_t many_sets) {
  auto root = TempFolder::create("quorl-bench-sync-sets");
  if (!root) return fail(root.error());
  // The service's settings folder lies in the benchmark's folder, never in the user's home; set
  // while this process has no other thread.
  setenv("XDG_CONFIG_HOME", (root->path() / "config").c_str(), 1);
  for (auto files : kFileCounts)
    QUORL_TRY(measure_files(root->path() / std::to_string(files), files, many_sets, rounds));
  return {};
}

}  // namespace
}  // namespace quorl::bench

int main(int argc, char** argv) {
  using namespace quorl::bench;
  return run_benchmark(kBench, [&]() -> quorl::Status {
    auto rounds = QUORL_TRY(count_option(argc, argv, "--rounds", 21));
    auto sets = QUORL_TRY(count_option(argc, argv, "--sets", 400));
    return measure(rounds, sets);
  });
}
