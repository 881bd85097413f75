#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorl::fw::page_api {

// The core page API: installs window.__QUORL__ with invoke(name, args) and
// listen(event, handler). The GTK back end answers its requests.
std::string_view core_script();

// The native dialog plug-in's page API: __QUORL__.dialog.open(options), through
// "plugin:dialog|open". Attaches only where the core page API is present.
std::string_view dialog_script();

// Both, in the order they must run in a page.
std::vector<std::string> standard_scripts();

}  // namespace quorl::fw::page_api
