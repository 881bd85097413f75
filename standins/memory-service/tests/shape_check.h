#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace memory_standin::testing {

using json = nlohmann::json;

// Where a real answer departs from the fixture's shape: every member of a fixture object must be
// in the real object with the same JSON type (any number matches any number), arrays compare
// their first elements, objects keyed by data (`counts`, `externalProjects`) their first
// values, and null on either side matches anything. Empty when they agree.
std::vector<std::string> shape_differences(const json& fixture, const json& real,
                                           const std::string& where = "$");

// Fails the running test, without stopping it, at every place `shape_differences` names.
void expect_shape(const json& fixture, const json& real);

// The fixture of a method ("<method>.json") or an event ("events/<name>.json").
json fixture(const std::string& name);

}  // namespace memory_standin::testing
