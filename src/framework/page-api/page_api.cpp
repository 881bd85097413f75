/*
 * Answers the page API scripts embedded at build time, core first, then the dialog script that
 * relies on it.
 */
#include "framework/page-api/page_api.h"

#include "page_api_sources.h"

namespace quorl::fw::page_api {

std::string_view core_script() {
  return embedded::core_js();
}

std::string_view dialog_script() {
  return embedded::dialog_js();
}

std::vector<std::string> standard_scripts() {
  return {std::string(core_script()), std::string(dialog_script())};
}

}  // namespace quorl::fw::page_api
