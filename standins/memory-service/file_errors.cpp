/*
 * Turns errno values from failed file calls into fixed reasons in the user's language. It then
 * wraps each reason in a read, folder-read or write message that names the path.
 */
#include "file_errors.h"

#include <cerrno>

namespace memory_standin {

std::string file_error_reason(int error) {
  switch (error) {
    case ENOENT:
      return "文件或文件夹不存在";
    case EACCES:
    case EPERM:
      return "没有访问权限";
    case ENAMETOOLONG:
      return "文件名或路径过长";
    case ENOSPC:
    case EDQUOT:
      return "磁盘空间不足";
    case EROFS:
      return "所在位置只读";
    case EIO:
      return "读写中途出错，磁盘或存储报告输入输出错误";
    case EISDIR:
      return "这个位置是文件夹，不是文件";
    case ENOTDIR:
      return "路径中的一级不是文件夹";
    case ELOOP:
      return "路径经过链接，未跟随";
    case EEXIST:
      return "同名项目已存在";
    case EMFILE:
    case ENFILE:
      return "同时打开的文件过多";
    case EINVAL:  // what a read of a device, a pipe or a socket is reported as
      return "不是可以读写的普通文件";
    default:
      // Any errno not listed above still reaches the user, as its number.
      return "系统错误（错误码 " + std::to_string(error) + "）";
  }
}

std::string read_failure_text(const std::filesystem::path& path, int error) {
  return "无法读取文件 " + path.string() + "：" + file_error_reason(error);
}

std::string folder_read_failure_text(const std::filesystem::path& path, int error) {
  return "无法读取文件夹 " + path.string() + "：" + file_error_reason(error);
}

std::string write_failure_text(const std::filesystem::path& path, int error) {
  return "无法写入文件 " + path.string() + "：" + file_error_reason(error);
}

}  // namespace memory_standin
