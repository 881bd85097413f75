#include "control/open_in_environment.h"

#include "control/run_registry.h"
#include "support/text.h"

namespace quorl::control {
namespace {

constexpr size_t kMaxWebAddressBytes = 4096;

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

bool is_openable_web_address(std::string_view url) {
  if (!url.starts_with("https://") && !url.starts_with("http://")) return false;
  if (url.size() > kMaxWebAddressBytes) return false;
  // Malformed bytes count as U+FFFD each, so a broken sequence cannot swallow a line feed or a
  // blank that follows it.
  for (char32_t c : text::code_points(url))
    if (is_control(c) || text::is_unicode_space(c)) return false;
  return true;
}

Status open_in_environment(const core::Core& core, std::string_view id, std::string_view url) {
  if (!is_openable_web_address(url)) return fail("只能打开 http、https 网址");
  auto locked = core.runs->lock();
  const EnvironmentRun* run = locked.find(id);
  if (!run || run->phase != RunPhase::Running) return fail("这个环境没有在运行");
  return fail("这个环境不是由本客户端启动的");
}

}  // namespace quorl::control
