#include "framework/builder.h"
#include "framework/gtk/gtk_app.h"

namespace quorl::fw {

Result<std::unique_ptr<Application>> Builder::build(AppContext context) {
  auto app = gtk::GtkApp::create(*this, std::move(context));
  if (!app) return std::unexpected(app.error());
  return std::unique_ptr<Application>(std::move(*app));
}

}  // namespace quorl::fw
