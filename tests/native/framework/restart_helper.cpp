// Restarts itself once through the framework's restart and reports what the new image sees:
//   framework_restart_helper STATE_FILE [ARGS…]
// First run: notes its pid and an inheritable descriptor in STATE_FILE, then restarts.
// Second run: prints "pid=<first pid> now=<pid> fd_open=<0|1> args=<ARGS joined by |>".
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "framework/shared/process_image.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string state_file = argv[1];
  long first_pid = 0;
  int descriptor = -1;
  bool restarted_already = static_cast<bool>(std::ifstream(state_file) >> first_pid >> descriptor);
  if (!restarted_already) {
    // Opened without close-on-exec on purpose: the restart must still not pass it on.
    descriptor = open("/dev/null", O_RDONLY);
    std::ofstream(state_file) << getpid() << ' ' << descriptor << '\n';
    auto restarted = quorl::fw::restart_process(quorl::fw::process_arguments());
    std::fprintf(stderr, "%s\n", restarted.error().c_str());
    return 3;
  }
  std::string args;
  for (int i = 2; i < argc; ++i) args += (i > 2 ? "|" : "") + std::string(argv[i]);
  std::printf("pid=%ld now=%ld fd_open=%d args=%s\n", first_pid, static_cast<long>(getpid()),
              fcntl(descriptor, F_GETFD) != -1 ? 1 : 0, args.c_str());
  return 0;
}
