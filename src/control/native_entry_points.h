#pragma once

// The C entry points of the native system-control library. Every text is NUL-terminated UTF-8;
// a text the library hands out stays the library's until it is given back to the free entry.

#ifdef __cplusplus
extern "C" {
#endif

// Sends one request; answers a reply text, or NULL.
char* quorl_unified_control_call(const char* request);
// Gives back a text that the call or the prepare entry handed out.
void quorl_unified_control_free(char* text);
// Prepares the system for the control host; answers a preparation reply text, or NULL.
char* quorl_unified_control_prepare(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace quorl::control {

using CallEntry = decltype(&quorl_unified_control_call);
using FreeEntry = decltype(&quorl_unified_control_free);
using PrepareEntry = decltype(&quorl_unified_control_prepare);

inline constexpr const char* kCallSymbol = "quorl_unified_control_call";
inline constexpr const char* kFreeSymbol = "quorl_unified_control_free";
inline constexpr const char* kPrepareSymbol = "quorl_unified_control_prepare";

}  // namespace quorl::control
#endif
