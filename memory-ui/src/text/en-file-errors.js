// English texts of a file the memory service could not read or write, keyed by the Chinese text.
// The service writes "无法读取文件 PATH：REASON"; each reason is written out in its own text, so
// that a path holding a full-width colon still leaves the reason whole at the end of the line.
const REASONS = [
  ['文件或文件夹不存在', 'the file or folder does not exist'],
  ['没有访问权限', 'permission denied'],
  ['文件名或路径过长', 'the file name or path is too long'],
  ['磁盘空间不足', 'not enough disk space'],
  ['所在位置只读', 'the location is read-only'],
  ['读写中途出错，磁盘或存储报告输入输出错误', 'reading or writing failed partway; the disk or storage reported an input/output error'],
  ['这个位置是文件夹，不是文件', 'this location is a folder, not a file'],
  ['路径中的一级不是文件夹', 'part of the path is not a folder'],
  ['路径经过链接，未跟随', 'the path goes through a link, which was not followed'],
  ['同名项目已存在', 'an item with the same name already exists'],
  ['同时打开的文件过多', 'too many files are open at once'],
  ['不是可以读写的普通文件', 'not a regular file that can be read or written'],
  ['系统错误（错误码 {1}）', 'system error (code {1})'],
];

const FAILURES = [
  ['无法读取文件 {0}：', 'Cannot read the file {0}: '],
  ['无法读取文件夹 {0}：', 'Cannot read the folder {0}: '],
  ['无法写入文件 {0}：', 'Cannot write the file {0}: '],
];

export default {
  ...Object.fromEntries(
    FAILURES.flatMap(([head, english]) => REASONS.map(([reason, why]) => [head + reason, english + why])),
  ),
  // A sync run holds back the files it could not read and names the first of them.
  '有 {0} 个文件读取失败，本轮没有传送或改动它们，其他位置的副本保持不变。{1}。请检查文件所在的磁盘后再试。':
    '{0} {0|file|files} could not be read; this run did not transfer or change {0|it|them}, and the copies elsewhere are unchanged. {1}. Check the disk {0|the file is|the files are} on, then try again.',
  '有 {0} 个文件读取失败，本轮没有传送或改动它们，其他位置的副本保持不变。{1}（另有 {2} 个）。请检查文件所在的磁盘后再试。':
    '{0} {0|file|files} could not be read; this run did not transfer or change {0|it|them}, and the copies elsewhere are unchanged. {1} (and {2} more). Check the disk {0|the file is|the files are} on, then try again.',
  '路径经过链接，未跟随：{0}': 'The path goes through a link, which was not followed: {0}',
};
