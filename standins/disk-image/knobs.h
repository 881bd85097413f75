#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorl::disk_image {

// How `info -plist` answers: the real report, or one of the faults the client must survive.
enum class ReportForm {
  Xml,
  Binary,
  Garbage,      // bytes that are no property list
  ArrayRoot,    // a property list whose root is not a dictionary
  NoImages,     // a dictionary without "images"
  EmptyImages,  // "images" holds nothing
  Unencrypted,  // every image reported with "image-encrypted" false
};

// Fault knobs for the client's tests, read from the JSON file named by
// QUORL_DISK_IMAGE_CONTROL on every run; no variable or no file means no faults.
//   {"fail": ["attach", …], "delay_ms": {"attach": 500}, "info": "binary",
//    "hold": {"info": "/path/of/a/gate"}, "hold_after": {"attach": "/path/of/a/gate"}}
// A held verb waits until its gate file exists, so a test can stop the client exactly there:
// "hold" before the verb does anything, "hold_after" once it has done its work (an attach has
// mounted the volume) and before the tool ends.
// Verb to gate file.
using Gates = std::map<std::string, std::string, std::less<>>;

struct Knobs {
  std::set<std::string, std::less<>> failing_verbs;
  std::map<std::string, std::chrono::milliseconds, std::less<>> delays;
  Gates gates;
  Gates gates_after;
  ReportForm report_form = ReportForm::Xml;
};

inline constexpr std::string_view kControlVariable = "QUORL_DISK_IMAGE_CONTROL";

[[nodiscard]] Result<Knobs> parse_knobs(std::string_view json_text);
[[nodiscard]] Result<Knobs> load_knobs();

}  // namespace quorl::disk_image
