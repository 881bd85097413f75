#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorl::embed {

// The text of every <script> element of an HTML page that has no src attribute, in document
// order, as a browser hashes it when it checks the page's inline scripts against the policy: line
// ends normalised to "\n" as the HTML parser does before anything else. Comments are skipped;
// tag and attribute names are matched without regard to case.
std::vector<std::string> inline_scripts(std::string_view html);

}  // namespace quorl::embed
