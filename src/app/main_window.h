#pragma once

#include <memory>
#include <string_view>

#include "framework/app.h"

namespace quorl::app {

// The label of the one window of the application's own pages. Events meant for the pages go to
// it, and the project-memory commands take requests only from it.
inline constexpr std::string_view kMainWindow = "main";

// The window "main", or nothing when it does not exist.
std::shared_ptr<fw::Window> main_window(fw::AppHandle& app);

// Shows the window "main", unminimises it and gives it the focus (a second launch, the end of a
// browser sign-in). Does nothing without the window; failures are ignored.
void bring_main_window_forward(fw::AppHandle& app);

}  // namespace quorl::app
