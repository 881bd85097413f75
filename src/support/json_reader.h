#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace quorl {

// How deep arrays and objects may nest in a JSON text from outside the process. Real answers
// need a handful of levels; a value nested far deeper would overflow the stack later, when it
// is copied or written out, so it is refused while it is read.
inline constexpr int kMaxJsonDepth = 512;

enum class JsonRules {
  // The JSON library's own: a leading byte-order mark is skipped, the last of two equal member
  // names is kept.
  Lenient,
  // Also refuses a byte-order mark and a member name given twice in one object.
  Strict,
};

// The one reader of JSON text that comes from outside the process (the core program, the
// account service, the memory service, the control library, the pages): the value of the whole
// text, or the reader's description of why it is not one (a syntax error, trailing text,
// nesting deeper than kMaxJsonDepth, and what `rules` refuse).
[[nodiscard]] Result<nlohmann::json> read_json(std::string_view text,
                                               JsonRules rules = JsonRules::Lenient);

}  // namespace quorl
