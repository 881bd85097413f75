#pragma once

#include <string>
#include <string_view>

#include "core/core_state.h"
#include "support/result.h"

namespace quorl::core {

// The browser environments kept by the core program. Every command runs it once and answers
// its trimmed standard output; a failure of the run is passed on unchanged.

struct EnvironmentFields {
  std::string name;
  std::string region;
  std::string node;  // a node identifier, or empty for none
  std::string locale;
  std::string window;  // width "x" height
  std::string scale;
  std::string color;
};

// Leaves out an empty locale or window; passes an empty node as an empty word.
[[nodiscard]] Result<std::string> env_add(const Core& core, const EnvironmentFields& fields);
// Always passes every option; an empty node becomes "none".
[[nodiscard]] Result<std::string> env_edit(const Core& core, std::string_view id,
                                           const EnvironmentFields& fields);
[[nodiscard]] Result<std::string> env_copy(const Core& core, std::string_view id);
[[nodiscard]] Result<std::string> env_remove(const Core& core, std::string_view id);

struct QuickEnvironment {
  std::string name;
  std::string link;
  std::string image;
  std::string node;
};
// An environment together with its node, from the first source given: an existing node, a
// picture of a QR code, or else a share link (trimmed, on standard input).
[[nodiscard]] Result<std::string> env_quick(const Core& core, const QuickEnvironment& quick);

}  // namespace quorl::core
