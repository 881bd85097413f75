/*
 * Carries work onto the main thread by boxing each closure on the heap and handing it to the
 * default GLib main context.
 */
#include "framework/gtk/main_thread.h"

#include <glib.h>

namespace quorl::fw::gtk {
namespace {

gboolean run_work(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  // Each posted closure runs once, and free_work then deletes it.
  return G_SOURCE_REMOVE;
}

void free_work(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

MainThread::MainThread() : id_(std::this_thread::get_id()) {
  g_main_context_acquire(g_main_context_default());
}

void MainThread::post(std::function<void()> work) const {
  g_main_context_invoke_full(g_main_context_default(), G_PRIORITY_DEFAULT, run_work,
                             new std::function<void()>(std::move(work)), free_work);
}

}  // namespace quorl::fw::gtk
