#include "context.h"

namespace quorl::standin {

Result<std::string> value_from_input(const Context& context, const Arguments& arguments,
                                     std::string_view option, std::string_view what) {
  // A secret on the command line would be visible to every process of the machine.
  if (arguments.value(option) != "-") {
    return fail(std::string(what) + "只能从标准输入读取（" + std::string(option) + " -）");
  }
  if (context.input.empty()) return fail("标准输入没有提供" + std::string(what));
  std::string value = context.input;
  if (value.ends_with('\n')) value.pop_back();
  return value;
}

}  // namespace quorl::standin
