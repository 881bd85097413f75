// Starts the program named by its arguments with all three standard streams inherited, waits
// for it and ends with its exit status: the tests run this with pipes of their own, so that what
// reaches them shows what the grandchild inherited.
#include <sys/wait.h>

#include <cstdio>

#include "support/process.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  using quorl::process::Stream;
  auto child = quorl::process::spawn({.program = argv[1],
                                      .args = {argv + 2, argv + argc},
                                      .stdin_stream = Stream::Inherit,
                                      .stdout_stream = Stream::Inherit,
                                      .stderr_stream = Stream::Inherit});
  if (!child) {
    std::fprintf(stderr, "spawn: %s\n", child.error().c_str());
    return 2;
  }
  auto status = child->wait();
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : 2;
}
