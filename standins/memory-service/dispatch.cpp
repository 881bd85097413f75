#include "dispatch.h"

#include <exception>

#include "app_lock.h"
#include "arguments.h"
#include "method_table.h"

namespace memory_standin {
namespace {

constexpr std::string_view kLocked = "资料库已锁定，请输入 PIN 后继续。";

}  // namespace

MethodOutcome dispatch(Store& store, std::string_view method, const json& args) {
  const Method* found = find_method(method);
  if (!found) return {.error = "资料服务不支持此操作：" + std::string(method)};
  try {
    if (found->access == Access::Unlocked && app_lock::is_locked(store))
      return {.error = std::string(kLocked)};
    return {.result = found->handler(store, args)};
  } catch (const Refusal& refusal) {
    return {.error = refusal.what()};
  } catch (const std::exception& failure) {
    // An argument of an unexpected shape, or a data file that cannot be written.
    return {.error = "资料服务无法完成此操作：" + std::string(failure.what())};
  }
}

}  // namespace memory_standin
