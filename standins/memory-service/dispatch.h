#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin {

// One request through the method table: an unknown method, a data method while the app is
// locked, a refusal or a failure of the data folder all become the reply's error text; the
// service carries on.
MethodOutcome dispatch(Store& store, std::string_view method, const nlohmann::json& args);

}  // namespace memory_standin
