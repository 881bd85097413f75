#pragma once

#include <functional>
#include <thread>

namespace quorl::fw::gtk {

// GTK and WebKit may be touched only on the main thread; this carries work there.
class MainThread {
 public:
  // Called on the main thread before any other thread exists that could post work. The main
  // thread keeps the default main context acquired for the life of the process: otherwise a
  // worker posting while no loop runs would acquire the free context and run GTK code itself.
  MainThread();

  bool is_current() const { return std::this_thread::get_id() == id_; }

  // Runs `work` on the main thread: at once when called there, else from the main loop.
  void post(std::function<void()> work) const;

 private:
  std::thread::id id_;
};

}  // namespace quorl::fw::gtk
