#include "reply_hold.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace quorl::standin::control {
namespace {

// Opening a FIFO for reading waits for its writer; reading to the end waits for it to close.
void pass_gate(const std::string& path) {
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  char buffer[256];
  ssize_t got;
  do got = ::read(fd, buffer, sizeof buffer);
  while (got > 0 || (got < 0 && errno == EINTR));
  ::close(fd);
}

}  // namespace

void hold_reply(const Fault* fault) {
  if (!fault) return;
  if (fault->delay.count() > 0) std::this_thread::sleep_for(fault->delay);
  if (fault->gate) pass_gate(*fault->gate);
}

}  // namespace quorl::standin::control
