/*
 * Looks up the window labelled kMainWindow and, when it exists, shows, unminimises and focuses it.
 */
#include "app/main_window.h"

namespace quorl::app {

std::shared_ptr<fw::Window> main_window(fw::AppHandle& app) {
  return app.get_window(kMainWindow);
}

void bring_main_window_forward(fw::AppHandle& app) {
  auto window = main_window(app);
  if (!window) return;
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_focus();
}

}  // namespace quorl::app
