#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin {

using json = nlohmann::json;

// Whether a method works while the app lock is locked. Everything that reads or changes the
// user's memory waits for the PIN; the lock's own methods, the snapshot (the frame shows the
// service's status above the lock screen) and stopping a transfer do not.
enum class Access { Open, Unlocked };

// A method's body: reads its positional arguments, works on the store, answers a result or
// throws a Refusal with the user's text.
using Handler = json (*)(Store&, const json& args);

struct Method {
  std::string_view name;
  Handler handler;
  Access access = Access::Unlocked;
};

// The method of that name, or null.
const Method* find_method(std::string_view name);

}  // namespace memory_standin
