#pragma once

namespace quorl::app {

// The one start-up routine: settles the core program, builds the context, registers the
// plugins, hooks, managed states and dispatcher, and hands the main thread to the event loop.
[[noreturn]] void run_app();

}  // namespace quorl::app
