/*
 * Holds the fixed sentences the account code answers with, so that each failure reaches the user
 * as one of these constants and not as text from the service. The first group covers the
 * credential store, the service's address and answers, and the workspace. The second group covers
 * the browser sign-in and its local callback.
 */
#pragma once

#include <string_view>

namespace quorl::account {

// The fixed sentences the account session answers with; the service's own texts never reach
// the user.
inline constexpr std::string_view kCredentialStoreUnusable = "无法使用系统凭据存储，请重试";
inline constexpr std::string_view kCannotReachService = "无法连接账号服务，请重试";
inline constexpr std::string_view kInvalidAnswer = "账号服务返回了无效响应";
inline constexpr std::string_view kBadServiceAddress = "账号服务地址配置无效";
inline constexpr std::string_view kSignInExpired = "登录已失效，请重新登录";
inline constexpr std::string_view kDeviceNotBound = "此账号尚未绑定本机，请选择“绑定并打开”";
inline constexpr std::string_view kWorkspaceRequestUnsent = "请先登录并解锁账号工作区";
inline constexpr std::string_view kNotSignedIn = "请先登录 VELUN 账号";

inline constexpr std::string_view kSignInRunning = "登录正在进行";
inline constexpr std::string_view kCallbackUnavailable = "无法开启本机登录回调";
inline constexpr std::string_view kSignInCancelled = "已取消登录";
inline constexpr std::string_view kBrowserUnavailable = "无法打开系统浏览器";
inline constexpr std::string_view kCallbackClosed = "本机登录回调已关闭";
inline constexpr std::string_view kSignInTimedOut = "登录已超时，请重试";

}  // namespace quorl::account
