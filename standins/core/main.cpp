// The stand-in core program "quorl": keeps environments, nodes, platforms, channels and
// backups under QUORL_WORKSPACE and answers the client through its exit status and output.
#include <string>
#include <vector>

#include "program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return quorl::standin::run_program(args);
}
