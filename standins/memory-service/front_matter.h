#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace memory_standin {

using json = nlohmann::json;

// The header of a Markdown file between two "---" lines, as records, suggestions and skills
// carry it. Each line is "key: value"; a value that reads as JSON is taken as JSON (so the
// service writes every value as JSON, which is also valid YAML), any other value as its text
// with surrounding quotes removed. Indented and list lines (nested YAML) are skipped.
struct FrontMatter {
  json fields = json::object();
  std::string body;  // everything after the header (the whole text without one)
  bool present = false;
};

FrontMatter split_front_matter(std::string_view text);
// The header with the fields in the order given, then the body.
std::string join_front_matter(const std::vector<std::pair<std::string, json>>& fields,
                              std::string_view body);

}  // namespace memory_standin
