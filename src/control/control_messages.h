#pragma once

#include <string_view>

namespace quorl::control {

// Texts that several operations of the native system control answer with.
inline constexpr std::string_view kProtectionNotReady = "系统级网络保护尚未就绪。";
inline constexpr std::string_view kOtherWorkspace =
    "系统宿主绑定的工作区与当前界面不同，请安装绑定同一工作区的完整客户端。";
inline constexpr std::string_view kInvalidEnvironment = "环境编号无效";
inline constexpr std::string_view kRunningOrCleaning = "这个环境正在运行或清理";

}  // namespace quorl::control
