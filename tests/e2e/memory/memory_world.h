#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "harness/webdriver.h"
#include "road/road_world.h"

namespace quorl::e2e {

// The real client with every stand-in, signed in, its workspace open, and the project-memory
// pages at hand. The memory stand-in keeps its real data (no canned answers), so what one call
// writes the next one reads.
class MemoryWorld {
 public:
  MemoryWorld();

  // Starts the stand-ins and the client, signs in and opens the workspace by clicking.
  [[nodiscard]] Status open_workspace();
  // From the workspace page, opens the memory pages by their navigation button.
  [[nodiscard]] Status open_memory_from_workspace();
  // Loads "memory/index.html" with `fragment` afresh and waits until its app shows.
  [[nodiscard]] Status load_memory(std::string_view fragment = "#projects");

  WebDriver& driver() { return world_.driver(); }
  RoadWorld& world() { return world_; }
  // The default library's folder inside the unlocked volume.
  std::filesystem::path library() const { return library_; }

  // Clicks the first element matching `css` whose text (trimmed) is `text`.
  [[nodiscard]] Status click_text(std::string_view text, std::string_view css = "button");
  // Chooses `value` in the select element `css` as its own list would (the driver cannot click
  // the options of the engine's native pop-up).
  [[nodiscard]] Status choose(std::string_view css, std::string_view value);
  // Waits until the page's visible text holds `text`.
  [[nodiscard]] Status wait_text(std::string_view text);
  // Waits until `script`, given `args`, answers true.
  [[nodiscard]] Status wait_for(std::string_view script, json args,
                                std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Runs a service method through the page's `brain`; answers its value or its failure.
  [[nodiscard]] Result<json> brain(std::string_view method, json args = json::array());
  // Calls a client command through the page API.
  [[nodiscard]] Result<json> invoke(std::string_view command, json args = json::object());
  [[nodiscard]] Result<json> script(std::string_view body, json args = json::array());

 private:
  RoadWorld world_;
  std::filesystem::path library_;
};

}  // namespace quorl::e2e
