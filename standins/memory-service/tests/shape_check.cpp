/*
 * Compares a real answer against a fixture by shape only. Both JSON trees are walked together, and
 * one path-labelled message is collected for each departure. `expect_shape` turns each message
 * into a non-fatal test failure, and `fixture` loads the expected JSON from the fixtures folder.
 */
#include "shape_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace memory_standin::testing {
namespace {

std::string type_name(const json& value) {
  // Every number kind is reported as "number", so an integer in the fixture matches a float in the
  // answer.
  return value.is_number() ? "number" : value.type_name();
}

// Objects whose keys are data (a category, a project), not member names.
bool keyed_by_data(const std::string& where) {
  // Matched by path suffix, so both `$.counts` and a nested `$.x.counts` are treated as keyed by
  // data.
  for (std::string_view member : {".counts", ".externalProjects"})
    if (where.ends_with(member)) return true;
  return false;
}

}  // namespace

std::vector<std::string> shape_differences(const json& fixture, const json& real,
                                           const std::string& where) {
  if (fixture.is_null() || real.is_null()) return {};
  // A type mismatch is reported once, and nothing beneath it is compared.
  if (type_name(fixture) != type_name(real))
    return {where + ": " + type_name(fixture) + " expected, " + type_name(real) + " found"};
  std::vector<std::string> found;
  if (fixture.is_object() && keyed_by_data(where)) {
    if (!fixture.empty() && !real.empty())
      found = shape_differences(fixture.begin().value(), real.begin().value(), where + ".*");
  } else if (fixture.is_object()) {
    for (const auto& [key, member] : fixture.items()) {
      auto actual = real.find(key);
      if (actual == real.end()) {
        found.push_back(where + "." + key + ": missing");
        // A missing key is reported and skipped. Keys present only in the real answer are never
        // reported.
        continue;
      }
      auto inner = shape_differences(member, *actual, where + "." + key);
      found.insert(found.end(), inner.begin(), inner.end());
    }
  } else if (fixture.is_array() && !fixture.empty() && !real.empty()) {
    // An empty array on either side passes. Otherwise only the first elements are compared, e.g.
    // `$.items[0]`.
    found = shape_differences(fixture.front(), real.front(), where + "[0]");
  }
  return found;
}

json fixture(const std::string& name) {
  std::ifstream file(std::string(QUORL_MEMORY_FIXTURES_DIR) + "/" + name + ".json");
  // A missing fixture throws, naming it, rather than comparing against nothing.
  if (!file) throw std::runtime_error("no fixture " + name);
  return json::parse(file);
}

void expect_shape(const json& fixture, const json& real) {
  for (const auto& difference : shape_differences(fixture, real)) ADD_FAILURE() << difference;
}

}  // namespace memory_standin::testing
