/*
 * Wraps a ServiceProcess so tests can send requests and collect replies by identifier in any
 * order. await reads output lines until the wanted reply appears, parks replies to other requests
 * in a map and buffers event lines until a reply comes. The free helpers write files into the
 * volume's memory folder, or read and save libraries and profiles through a running service.
 */
#include "settings_service.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace memory_standin::testing {
namespace {

using json = nlohmann::json;

// The service's settings folder lies on the volume, never in the user's home.
std::vector<std::string> with_config_home(const Volume& volume, std::vector<std::string> env) {
  env.insert(env.begin(), "XDG_CONFIG_HOME=" + (volume.root() / "config").string());
  return env;
}

}  // namespace

SettingsService::SettingsService(const Volume& volume, std::vector<std::string> env)
    : process_(volume, {.opener = "/bin/true",
                        .env = with_config_home(volume, std::move(env)),
                        .withheld = {"DISPLAY", "WAYLAND_DISPLAY"}}) {}

Reply SettingsService::await(long long id) {
  while (!replies_.contains(id)) {
    auto value = process_.next_line();
    if (!value) throw std::runtime_error("no reply to request " + std::to_string(id));
    // Each reply carries the events read since the previous parsed reply: two events and then the
    // reply to request 3 give reply 3 both events.
    if (value->contains("event")) {
      events_.push_back(std::move(*value));
      continue;
    }
    // A line with no integer id is dropped, and the wait goes on.
    if (!value->contains("id") || !(*value)["id"].is_number_integer()) continue;
    Reply reply = reply_of(*value);
    reply.events = std::exchange(events_, {});
    replies_[(*value)["id"].get<long long>()] = std::move(reply);
  }
  // The reply is erased once handed out, so awaiting the same id again waits for a new reply with
  // that id or throws when output ends.
  auto reply = std::move(replies_[id]);
  replies_.erase(id);
  return reply;
}

json SettingsService::ok(std::string_view method, json args) {
  Reply reply = call(method, std::move(args));
  // EXPECT_FALSE does not stop the test, so a failed call goes on and returns null json, as does a
  // success without a result.
  EXPECT_FALSE(reply.error) << method << ": " << reply.error.value_or("");
  return reply.result.value_or(json());
}

void script_pickers(const Volume& volume, const json& answers) {
  volume.write(volume.memory() / "standin-pickers.json", answers.dump());
}

void enable_test_mode(const Volume& volume) {
  volume.write(volume.memory() / "settings.json", R"({"testMode":true})");
}

json library_named(const json& snapshot, const std::string& id) {
  for (const auto& library : snapshot["libraries"])
    if (library["id"] == id) return library;
  return nullptr;
}

std::string connection_to(SettingsService& service, const std::filesystem::path& folder,
                          const std::string& scope) {
  std::filesystem::create_directories(folder);
  json snapshot = service.ok("saveProfile", json::array({{{"name", "备份盘"},
                                                          {"kind", "local"},
                                                          {"scope", scope},
                                                          {"localRoot", folder.string()}}}));
  // The new profile's id is read from the last entry of the returned profiles.
  return snapshot["profiles"].back()["id"];
}

}  // namespace memory_standin::testing
