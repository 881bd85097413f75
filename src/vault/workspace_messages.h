/*
 * Collects the user-facing failure messages about the account's disk image that more than one step
 * of opening the workspace returns, as constants with static storage that are shared rather than
 * rebuilt.
 */
#pragma once

#include <string_view>

namespace quorl::vault {

// Messages of the disk image that more than one step gives.
inline constexpr std::string_view kPasswordRule = "本机工作区密码须为 8 至 1024 字节";
inline constexpr std::string_view kCannotCreateFolder = "无法建立本机账号目录";
inline constexpr std::string_view kFolderPermissions = "账号资料目录权限不正确";
inline constexpr std::string_view kInvalidMountEntry = "工作区挂载位置无效";
inline constexpr std::string_view kForeignMount = "挂载目录被其他磁盘占用，请先关闭该磁盘";
inline constexpr std::string_view kMountFolderNotEmpty = "挂载目录含有文件，无法安全打开";
inline constexpr std::string_view kInvalidImage = "账号磁盘映像无效";
inline constexpr std::string_view kCannotSaveImage = "无法保存新工作区";
inline constexpr std::string_view kCannotRunTool = "无法运行磁盘映像工具";
inline constexpr std::string_view kCannotOpenImage =
    "无法打开加密工作区，请核对本机工作区密码及磁盘空间";
inline constexpr std::string_view kStatusFailed = "无法核对工作区挂载";
inline constexpr std::string_view kMountNotConfirmed = "系统未确认工作区挂载";
inline constexpr std::string_view kVolumeInUse =
    "工作区仍被占用，请关闭使用此资料的浏览器或文件后重试";
// Returned by vault_open's protect_or_detach only after the just-attached volume has been
// detached, when the lock-protection process could not be started.
inline constexpr std::string_view kCannotProtect = "无法启动工作区锁定保护";

}  // namespace quorl::vault
