/*
 * Builder::build for the GTK back end: it creates a GtkApp and passes any creation error on
 * unchanged.
 */
#include "framework/builder.h"
#include "framework/gtk/gtk_app.h"

namespace quorl::fw {

Result<std::unique_ptr<Application>> Builder::build(AppContext context) {
  auto app = QUORL_TRY(gtk::GtkApp::create(*this, std::move(context)));
  return std::unique_ptr<Application>(std::move(app));
}

}  // namespace quorl::fw
