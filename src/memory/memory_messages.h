#pragma once

#include <string_view>

namespace quorl::memory {

// What the pages are told when the project-memory service cannot serve them. The texts are
// shown as they are, so they stay word for word.
inline constexpr std::string_view kServiceClosed =
    "资料服务已关闭，请重新打开项目；如有保存操作，请先核对记录。";
inline constexpr std::string_view kServiceStateUnavailable = "资料服务状态不可用";
inline constexpr std::string_view kServiceProgramMissing =
    "未找到 Quorl 随包资料服务，请使用含项目记忆组件的安装包。";
inline constexpr std::string_view kHostExecutableUnknown = "无法确认 Quorl 主程序位置：";
inline constexpr std::string_view kServiceCannotStart = "无法启动资料服务：";
inline constexpr std::string_view kServiceInputUnavailable = "资料服务输入不可用";
inline constexpr std::string_view kServiceOutputUnavailable = "资料服务输出不可用";
inline constexpr std::string_view kServiceStartTimeout =
    "资料服务启动超时；请检查旧 Cairn 是否正在占用资料库。";
inline constexpr std::string_view kRequestTooLarge = "资料请求超过限制，请分批导入。";
inline constexpr std::string_view kServiceBusy = "资料服务正在处理其他请求，请稍后重试。";
inline constexpr std::string_view kNoTimelyReply = "资料服务未及时返回，请先核对操作结果再重试。";
inline constexpr std::string_view kStillSaving = "项目记忆仍在保存，请稍后重试";

// The page commands' own refusals.
inline constexpr std::string_view kUnsupportedOperation = "资料操作不受支持。";
inline constexpr std::string_view kInvalidClientOrScope = "客户端或授权范围无效。";
inline constexpr std::string_view kInvalidEnvironmentId = "环境编号无效";
inline constexpr std::string_view kInvalidProfileOutput = "环境核心返回了无效的配置目录";
inline constexpr std::string_view kInvalidProfileDirectory = "环境配置目录无效。";
inline constexpr std::string_view kTaskFailed = "资料请求意外中止：";

}  // namespace quorl::memory
