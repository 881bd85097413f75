import {afterEach, describe, expect, test} from 'vitest';
import {EN, errorText, lineText, lockErrorText, quorlResolveLanguage, setPreference, startLanguage, statusText, tr} from '../src/i18n.js';

function useLanguage(value) {
  setPreference(value);
}

afterEach(() => useLanguage('zh'));

test.each([
  ['system', {languages: ['fr-FR', 'zh_TW', 'en']}, 'zh'],
  ['system', {languages: ['fr', 'de']}, 'en'],
  ['system', {languages: [], language: 'en-GB'}, 'en'],
  ['system', {}, 'en'],
  ['zh', {languages: ['en']}, 'zh'],
  ['de', {languages: ['zh-CN']}, 'zh'],
])('preference %s with %j resolves to %s', (preference, browser, expected) => {
  expect(quorlResolveLanguage(preference, browser)).toBe(expected);
});

test('a stored preference other than zh or en reads as "system"; the document follows', () => {
  localStorage.setItem('quorl.language', 'de');
  const stop = startLanguage(window);
  expect(document.documentElement.lang).toBe(quorlResolveLanguage('system', navigator) === 'zh' ? 'zh-CN' : 'en');
  localStorage.setItem('quorl.language', 'en');
  window.dispatchEvent(new StorageEvent('storage', {key: 'quorl.language'}));
  expect(document.documentElement.lang).toBe('en');
  stop();
});

describe('texts', () => {
  test('a pair decides over the table; placeholders take their position in both languages', () => {
    useLanguage('en');
    expect(tr('{0} 个资料库需要处理', null, 3)).toBe('3 libraries need attention');
    expect(tr('中文', 'Pair {0}/{1}', 'a')).toBe('Pair a/');
    expect(tr('表里没有的文字')).toBe('表里没有的文字');
    useLanguage('zh');
    expect(tr('{0} 个资料库需要处理', null, 3)).toBe('3 个资料库需要处理');
  });

  test.each([
    ["Error invoking remote method 'x': Error: 内容已被修改", 'The content has changed. Refresh it before saving again.'],
    ['凭据无法读取', 'This operation includes protected or sensitive data. Review the selected content and scope.'],
    ['没有权限', 'Access is unavailable for this scope. Check the source and access settings.'],
    ['目录不存在', 'The selected source is unavailable. Check its location, then try again.'],
    ['磁盘已满', 'There is not enough disk space. Free some space and try again.'],
    ['请求超时', 'The connection failed. Check your network and storage settings, then retry.'],
    ['文件损坏', 'Validation failed. Keep the original files and check the source before retrying.'],
    ['名称不能为空', 'Check the required fields and their format, then try again.'],
    ['出了点问题', 'The operation could not be completed. Check the selected source and settings, then try again.'],
    ['plain English stays', 'plain English stays'],
    [
      '本轮同步会删除 3 个文件，超过上次同步时 4 个文件的一半，已停止，没有删除任何文件。请在冲突处理中确认要保留的内容。',
      'This sync would delete 3 files, more than half of the 4 files at the last sync. It stopped and deleted nothing. Confirm what to keep under Conflicts.',
    ],
    [
      '有 1 个文件在本轮同步进行时被修改，已保留本机的修改，其余内容已同步。请在冲突处理中选择要保留的内容。',
      '1 file was changed on this computer while the sync ran. Your changes were kept and everything else was synced. Choose what to keep under Conflicts.',
    ],
  ])('error %s reads in English as %s', (message, english) => {
    useLanguage('en');
    expect(errorText(message)).toBe(english);
  });

  test('in Chinese an error loses only the remote-method prefix', () => {
    expect(errorText("Error invoking remote method 'saveNote': Error: 内容已被修改")).toBe('内容已被修改');
  });

  test.each([
    ["Error invoking remote method 'unlockApp': AppLockError: PIN 不正确", 'Incorrect PIN.'],
    ['Error: 尝试次数过多，请稍后再试', 'Too many attempts. Wait for the countdown to finish.'],
    ['两次输入的 PIN 不一致', 'The PINs do not match.'],
    ['请输入四位数字', 'Enter and confirm a four-digit PIN.'],
    ['应用已锁定', 'The library is locked. Enter your PIN to continue.'],
    ['别的', 'The lock operation failed. Try again without deleting your lock configuration.'],
  ])('lock message %s reads in English as %s', (message, english) => {
    useLanguage('en');
    expect(lockErrorText(message)).toBe(english);
  });

  test('status lines: table text, a table text with placeholders, else the fallback', () => {
    useLanguage('en');
    expect(statusText('本地工作区就绪')).toBe('Local workspace ready');
    expect(statusText('7 个资料库需要处理')).toBe('7 libraries need attention');
    expect(statusText('未知的进度', 'Processing')).toBe('Processing');
    // "{0} 项" must not turn the tail of another line into English.
    expect(statusText('备份完成：上传 12 项')).toBe('Status updated');
    useLanguage('zh');
    expect(statusText('未知的进度', 'Processing')).toBe('未知的进度');
  });
});

// Each refusal of the object store and of the storage connections, as the memory service writes
// it, names in English the field to check and keeps the values (a Chinese folder name too).
test.each([
  [
    '无法连接地域 oss-cn-shenzhen 的公共访问域名：本机不能访问外部对象存储。请在“访问域名”中填写本机对象存储的地址 https://oss.standin.localhost。',
    'Cannot reach the public endpoint of region oss-cn-shenzhen: this computer cannot reach outside object storage. In "Endpoint", enter the address of this computer\'s object storage, https://oss.standin.localhost.',
  ],
  [
    '无法连接访问域名 https://oss-cn-shenzhen.aliyuncs.com：本机只能连接本机对象存储 https://oss.standin.localhost，请检查地址。',
    'Cannot reach the endpoint https://oss-cn-shenzhen.aliyuncs.com: this computer connects only to its own object storage, https://oss.standin.localhost. Check the address.',
  ],
  [
    'Bucket 名称无效：My_Bucket。名称为 3 到 63 个小写字母、数字或短横线，不能以短横线开头或结尾。',
    'Invalid bucket name: My_Bucket. A bucket name has 3 to 63 lower-case letters, digits or hyphens, and neither starts nor ends with a hyphen.',
  ],
  ['Bucket 不存在：quorl-other。请检查名称后重试。', 'The bucket quorl-other does not exist. Check the name and try again.'],
  [
    'Bucket quorl-memory 位于地域 oss-cn-shenzhen，不在 oss-cn-hangzhou。请把地域改为 oss-cn-shenzhen。',
    'The bucket quorl-memory is in region oss-cn-shenzhen, not in oss-cn-hangzhou. Change the region to oss-cn-shenzhen.',
  ],
  ['请填写 AccessKey ID 和 AccessKey Secret。', 'Enter the AccessKey ID and AccessKey Secret.'],
  [
    'AccessKey ID 不存在或无权访问 Bucket quorl-memory，请检查后重新填写。',
    'The AccessKey ID does not exist or has no access to the bucket quorl-memory. Check it and enter it again.',
  ],
  ['AccessKey Secret 不正确，请检查后重新填写。', 'The AccessKey Secret is incorrect. Check it and enter it again.'],
  ['路径前缀无效：../outside', 'Invalid path prefix: ../outside'],
  [
    '备份位置不可用：/media/用户/移动硬盘。请确认移动硬盘已连接，或在连接设置中重新选择文件夹。',
    'The backup location is unavailable: /media/用户/移动硬盘. Make sure the removable disk is connected, or choose the folder again in the connection settings.',
  ],
  ['找不到这个存储连接，请刷新后重新选择。', 'This storage connection no longer exists. Refresh and choose again.'],
  [
    '本机无法连接这种存储服务（s3），此连接不能使用：请改用本机对象存储、本地文件夹或移动硬盘。',
    "This computer cannot connect to this kind of storage service (s3), so the connection cannot be used. Use this computer's object storage, a local folder or a removable disk instead.",
  ],
])('the storage refusal %s has its own English', (message, english) => {
  useLanguage('en');
  expect(errorText(`Error invoking remote method 'saveProfile': ${message}`)).toBe(english);
});

// The service's failures to read or write a file, alone, inside the sync run's failure and after
// a head, and its refusals to follow a link: English around the values as written, a Chinese
// path holding a full-width colon included.
const KEPT_BACK = '本轮没有传送或改动它们，其他位置的副本保持不变。';
const UNCHANGED = 'this run did not transfer or change';
test.each([
  [
    '无法读取文件 /home/用户/笔记：草稿/会议.md：没有访问权限',
    'Cannot read the file /home/用户/笔记：草稿/会议.md: permission denied',
  ],
  [
    '无法写入文件 /home/用户/资料库/.quorl/state.json：磁盘空间不足',
    'Cannot write the file /home/用户/资料库/.quorl/state.json: not enough disk space',
  ],
  [
    '无法读取文件 /home/用户/资料库/视频素材：这个位置是文件夹，不是文件',
    'Cannot read the file /home/用户/资料库/视频素材: this location is a folder, not a file',
  ],
  ['无法写入文件 /media/移动硬盘/备份/a.md：系统错误（错误码 71）', 'Cannot write the file /media/移动硬盘/备份/a.md: system error (code 71)'],
  [
    `有 1 个文件读取失败，${KEPT_BACK}无法读取文件 /home/用户/资料库/笔记/周报.md：读写中途出错，磁盘或存储报告输入输出错误。请检查文件所在的磁盘后再试。`,
    `1 file could not be read; ${UNCHANGED} it, and the copies elsewhere are unchanged. Cannot read the file /home/用户/资料库/笔记/周报.md: reading or writing failed partway; the disk or storage reported an input/output error. Check the disk the file is on, then try again.`,
  ],
  [
    `有 1 个文件读取失败，${KEPT_BACK}无法读取文件夹 /home/用户/资料库/会议：纪要：读写中途出错，磁盘或存储报告输入输出错误。请检查文件所在的磁盘后再试。`,
    `1 file could not be read; ${UNCHANGED} it, and the copies elsewhere are unchanged. Cannot read the folder /home/用户/资料库/会议：纪要: reading or writing failed partway; the disk or storage reported an input/output error. Check the disk the file is on, then try again.`,
  ],
  [
    `有 3 个文件读取失败，${KEPT_BACK}无法读取文件 /home/用户/资料库/设计：终稿.psd：不是可以读写的普通文件（另有 2 个）。请检查文件所在的磁盘后再试。`,
    `3 files could not be read; ${UNCHANGED} them, and the copies elsewhere are unchanged. Cannot read the file /home/用户/资料库/设计：终稿.psd: not a regular file that can be read or written (and 2 more). Check the disk the files are on, then try again.`,
  ],
  [
    '备份未完成：无法写入文件 /home/用户/资料库/.quorl/sync.json：所在位置只读',
    'Backup not finished: Cannot write the file /home/用户/资料库/.quorl/sync.json: the location is read-only',
  ],
  ['备份未完成：备份版本编号无效。', 'Backup not finished: The backup version identifier is invalid.'],
  ['备份未完成：备份内容已损坏，校验不一致。', 'Backup not finished: The backed-up content is damaged: it does not match its checksum.'],
  [
    '恢复尚未完成：笔记/周报.md：无法写入文件 /home/用户/恢复/笔记/周报.md：文件名或路径过长',
    'Restore not finished: 笔记/周报.md: Cannot write the file /home/用户/恢复/笔记/周报.md: the file name or path is too long',
  ],
  [
    'Bucket quorl-memory 的文件夹经过链接，已拒绝访问。对象存储不跟随链接，只读写自己文件夹内的内容。',
    'The folder of the bucket quorl-memory goes through a link, so access was refused. The object storage does not follow links; it reads and writes only inside its own folder.',
  ],
  [
    '路径前缀经过链接，已拒绝访问：recallory-backups/团队资料。对象存储不跟随链接，只读写自己文件夹内的内容。',
    'The path prefix goes through a link, so access was refused: recallory-backups/团队资料. The object storage does not follow links; it reads and writes only inside its own folder.',
  ],
  [
    '备份位置中的 lib-7f3a/笔记 是链接，已拒绝访问，未读写链接指向的内容。',
    'In the backup location, lib-7f3a/笔记 is a link, so access was refused; what it points to was neither read nor written.',
  ],
  ['路径经过链接，未跟随：笔记/外部资料', 'The path goes through a link, which was not followed: 笔记/外部资料'],
])('the file failure %s reads in English as %s', (message, english) => {
  useLanguage('en');
  expect(errorText(`Error invoking remote method 'runLibrary': ${message}`)).toBe(english);
});

// What the service says of backed-up contents and recovery points it cannot read: alone, and
// after the library's name in its record and log.
const SET = 'set-20261201T220005Z-a1b2c3';
test.each([
  ['备份内容已损坏，校验不一致。', 'The backed-up content is damaged: it does not match its checksum.'],
  ['备份内容缺失，无法读取此版本。', 'The backed-up content is missing, so this version cannot be read.'],
  [
    `最新的恢复点 ${SET} 已损坏，无法读取，没有改用较早的恢复点。请重新备份，或选择较早的恢复点。`,
    `The newest recovery point, ${SET}, is damaged and cannot be read; an earlier point was not used in its place. Back up again, or choose an earlier recovery point.`,
  ],
  [
    `恢复点 ${SET} 已损坏，无法读取，请选择其他恢复点。`,
    `The recovery point ${SET} is damaged and cannot be read. Choose another recovery point.`,
  ],
  [
    `云端资料库的最新状态 ${SET} 已损坏，无法读取，本轮同步已停止，没有删除任何文件。请在冲突处理中选择要保留的内容，「使用本地内容」会从本机重新上传。`,
    `The newest state of the library in its storage location, ${SET}, is damaged and cannot be read. This sync stopped and deleted nothing. Choose what to keep under Conflicts; “Use local content” uploads it again from this computer.`,
  ],
  [
    `云端资料库的最新状态 ${SET} 已损坏，无法读取，本轮同步已停止，没有删除任何文件。本机没有可以重新上传的文件，请在保存着这个资料库文件的电脑上同步。`,
    `The newest state of the library in its storage location, ${SET}, is damaged and cannot be read. This sync stopped and deleted nothing. This computer has no files to upload in its place; sync on a computer that holds the library’s files.`,
  ],
  [
    `云端资料库上次同步时的状态 ${SET} 已损坏，无法读取，本轮同步已停止，没有删除任何文件。请在冲突处理中选择要保留的内容，「使用本地内容」会从本机重新上传。`,
    `The state of the library in its storage location at the last sync, ${SET}, is damaged and cannot be read. This sync stopped and deleted nothing. Choose what to keep under Conflicts; “Use local content” uploads it again from this computer.`,
  ],
  [
    `云端资料库最新状态之前的状态 ${SET} 已损坏，无法读取，无法确定另一台电脑改过哪些文件，本轮同步已停止，没有删除任何文件。请在冲突处理中选择要保留的内容，「使用本地内容」会从本机重新上传。`,
    `An earlier state of the library in its storage location, ${SET}, before its newest state, is damaged and cannot be read, so which files the other computer changed is unknown. This sync stopped and deleted nothing. Choose what to keep under Conflicts; “Use local content” uploads it again from this computer.`,
  ],
  [
    `备份位置中最新的恢复点 ${SET} 已损坏，无法读取；本次备份已在它之后写入完整的新恢复点。`,
    `The newest recovery point in the backup location, ${SET}, is damaged and cannot be read; this backup wrote a complete new recovery point after it.`,
  ],
])('the damage report %s reads in English as %s', (message, english) => {
  useLanguage('en');
  expect(errorText(`Error invoking remote method 'restoreBackup': ${message}`)).toBe(english);
  expect(lineText(`我的资料库：${message}`)).toBe(`我的资料库: ${english}`);
});

// A sync run whose files from the other computer did not all take their place: the library's
// error, and the same after the library's name in the log.
const COPY = '计划 (冲突副本 书房 20261201T220005Z)';
const KEPT_FOLDER = `另一台电脑同步来的文件 计划 已另存为 ${COPY}：本机的 计划 是文件夹，里面的文件（包括不参与同步的隐藏或排除的文件）都已保留。`;
const KEPT_FOLDER_EN = `The file 计划 from the other computer was saved as ${COPY}, because on this computer 计划 is a folder; the folder and the files in it, hidden or excluded files that are not synced included, were kept.`;
test.each([
  [
    `本轮有 1 个文件没有放到原位置，其余内容已同步：${KEPT_FOLDER}`,
    `1 file was not put in its place; everything else was synced: ${KEPT_FOLDER_EN}`,
  ],
  [
    '本轮有 1 个文件没有放到原位置，其余内容已同步：路径经过链接，未跟随：笔记/外部资料/周报.md',
    '1 file was not put in its place; everything else was synced: The path goes through a link, which was not followed: 笔记/外部资料/周报.md',
  ],
  [
    '本轮有 3 个文件没有放到原位置，其余内容已同步：无法写入文件 /home/用户/资料库/笔记：草稿/周报.md：磁盘空间不足（另有 2 个）',
    '3 files were not put in their place; everything else was synced: Cannot write the file /home/用户/资料库/笔记：草稿/周报.md: not enough disk space (and 2 more)',
  ],
])('the sync outcome %s reads in English as %s', (message, english) => {
  useLanguage('en');
  expect(errorText(message)).toBe(english);
  expect(lineText(`同步库：${message}`)).toBe(`同步库: ${english}`);
});

test('English counts of one are singular, of others plural, from the table and from a filled line', () => {
  useLanguage('en');
  expect(tr('{0} 个资料库需要处理', null, 1)).toBe('1 library needs attention');
  expect(tr('{0} 个资料库需要处理', null, 2)).toBe('2 libraries need attention');
  expect(tr('{0} 个文件有冲突，需要选择保留哪个版本。', null, 1)).toBe('1 file has a conflict; choose which version to keep.');
  expect(tr('{0} 个文件有冲突，需要选择保留哪个版本。', null, 3)).toBe('3 files have conflicts; choose which version to keep.');
  expect(tr('{0} / {1} 个文件', null, 0, 1)).toBe('0 / 1 file');
  expect(statusText('已完成 1 个资料库的云端备份。')).toBe('Cloud backup finished for 1 library.');
  useLanguage('zh');
  expect(tr('{0} 个资料库需要处理', null, 1)).toBe('1 个资料库需要处理');
});

const IMPORTED = '新增 {0}，更新 {1}，重复 {2}，私密内容略过 {3}。';
test.each([
  // [Chinese text, values, English]
  [IMPORTED, [0, 0, 0, 0], '0 added, 0 updated, 0 duplicates, 0 private items skipped.'],
  [IMPORTED, [1, 1, 1, 1], '1 added, 1 updated, 1 duplicate, 1 private item skipped.'],
  [IMPORTED, [2, 0, 2, 2], '2 added, 0 updated, 2 duplicates, 2 private items skipped.'],
  ['将导入 {0} 项；已存在 {1} 项；私密内容略过 {2} 项。', [1, 2, 1], '1 item to import; 2 already present; 1 private item left out.'],
  ['将导入 {0} 项；已存在 {1} 项；私密内容略过 {2} 项。', [0, 0, 2], '0 items to import; 0 already present; 2 private items left out.'],
  ['导入完成：新增 {0}，跳过重复 {1}', [2, 1], 'Import finished: 2 added, 1 duplicate skipped'],
  ['导入完成：新增 {0}，跳过重复 {1}', [1, 0], 'Import finished: 1 added, 0 duplicates skipped'],
  ['{0} 项受保护或私密的内容没有导出。', [1], '1 protected or private item was not exported.'],
  ['{0} 项受保护或私密的内容没有导出。', [2], '2 protected or private items were not exported.'],
  ['未导出：受保护 {0} 项，私密 {1} 项，图片与视频 {2} 项。', [0, 0, 1], 'Left out: 0 protected, 0 private, 1 picture or video.'],
  ['未导出：受保护 {0} 项，私密 {1} 项，图片与视频 {2} 项。', [0, 0, 2], 'Left out: 0 protected, 0 private, 2 pictures and videos.'],
  ['还支持 {0} 个客户端（本机未安装）：{1}', [1, 'Cursor'], '1 more supported client (not installed here): Cursor'],
  ['还支持 {0} 个客户端（本机未安装）：{1}', [2, 'Cursor、Zed'], '2 more supported clients (not installed here): Cursor、Zed'],
])('%s with %j reads in English as %s', (zh, values, english) => {
  useLanguage('en');
  expect(tr(zh, null, ...values)).toBe(english);
});

test.each([
  [
    '导入完成：新增 0 项，更新 0 项，跳过重复 1 项',
    'Import finished: 0 added, 0 updated, 1 duplicate skipped',
  ],
  [
    '本轮同步会删除 1 个文件，超过上次同步时 1 个文件的一半，已停止，没有删除任何文件。请在冲突处理中确认要保留的内容。',
    'This sync would delete 1 file, more than half of the 1 file at the last sync. It stopped and deleted nothing. Confirm what to keep under Conflicts.',
  ],
])('the service line %s, counting one, reads in English as %s', (line, english) => {
  useLanguage('en');
  expect(lineText(line)).toBe(english);
});

// A noun the table counts with "{0|one|other}" somewhere must not follow a count of 1 in its
// plural anywhere else: every text is read with each value 1, and after a standalone "1" the
// first counted noun before the next mark, singular or plural, must be singular. A count form
// must also name a placeholder of its text, or it would always read "other".
test('no English text reads a plural noun after a count of one', () => {
  useLanguage('en');
  const singular = new Set();
  const plural = new Set();
  for (const english of Object.values(EN)) {
    for (const [, one, other] of english.matchAll(/\{\d+\|([^|{}]*)\|([^|{}]*)\}/g)) {
      const [ones, others] = [one.split(' '), other.split(' ')];
      for (const word of ones) if (!others.includes(word)) singular.add(word);
      for (const word of others) if (!ones.includes(word)) plural.add(word);
    }
  }
  const faults = new Set();
  for (const [key, english] of Object.entries(EN)) {
    for (const [, index] of english.matchAll(/\{(\d+)\|/g)) {
      if (!key.includes(`{${index}}`)) faults.add(`${key}: no {${index}}`);
    }
    const text = tr(key, null, ...Array(10).fill(1));
    for (const [, words] of text.matchAll(/(?<![\w.])1((?: [a-z]+)+)/g)) {
      const counted = words.trim().split(' ').find((word) => singular.has(word) || plural.has(word));
      if (plural.has(counted)) faults.add(text);
    }
  }
  expect([...faults]).toEqual([]);
  expect(plural).toContain('files');
});

// With every value 1, a count form that reads the value of another position than its own reads
// the same, so each position is read alone: 1 there and 2 at every other. The noun a count form
// counts (the first word that differs between its forms: "file" and "files", "it" and "they")
// must then be singular after each standalone "1" and plural after each "2", where it is the
// first such noun before the next mark.
const COUNT_FORM = /\{\d+\|([^|{}]*)\|([^|{}]*)\}/g;
const counted = {one: new Set(), other: new Set()};
for (const english of Object.values(EN)) {
  for (const [, one, other] of english.matchAll(COUNT_FORM)) {
    const [ones, others] = [one.split(' '), other.split(' ')];
    const at = ones.findIndex((word, index) => word !== others[index]);
    counted.one.add(ones[at]);
    counted.other.add(others[at]);
  }
}

test.each(Object.keys(EN).filter((key) => /\{\d+\|/.test(EN[key])))(
  '“%s” counts each value by its own position',
  (key) => {
    useLanguage('en');
    const positions = new Set(Array.from(key.matchAll(/\{(\d+)\}/g), ([, index]) => Number(index)));
    const faults = [];
    for (const position of positions) {
      const text = tr(key, null, ...Array.from({length: 10}, (_, index) => (index === position ? 1 : 2)));
      for (const [, number, words] of text.matchAll(/(?<![\w.])([12])((?: [a-z]+)+)/g)) {
        const noun = words.trim().split(' ').find((word) => counted.one.has(word) || counted.other.has(word));
        if (noun !== undefined && !counted[number === '1' ? 'one' : 'other'].has(noun)) faults.push(text);
      }
    }
    expect(faults).toEqual([]);
  },
);

test.each(['en', 'zh'])('times read on the 24-hour clock in %s', async (lang) => {
  const {formatTime} = await import('../src/format.js');
  useLanguage(lang);
  expect(formatTime('2026-12-01T15:05:00')).toMatch(/15:05/);
  expect(formatTime('2026-12-01T00:30:00')).toMatch(/(^|\D)00:30/);
});

test.each([
  ['我的资料库：备份完成，上传 4 项', '我的资料库: Backup finished, 4 items uploaded'],
  ['测试库：同步完成，上传 1 项，下载 0 项', '测试库: Sync finished, 1 item uploaded and 0 downloaded'],
  ['存储连接已保存：移动硬盘备份', 'Storage connection saved: 移动硬盘备份'],
  ['我的资料库：已加入备份，备份到「移动硬盘备份」', '我的资料库: Added to the backup, backing up to "移动硬盘备份"'],
  ['导入完成：新增 1 项，更新 0 项，跳过重复 0 项', 'Import finished: 1 added, 0 updated, 0 duplicates skipped'],
  ['本地工作区就绪', 'Local workspace ready'],
  [
    `我的：资料库：有 2 个文件读取失败，${KEPT_BACK}无法读取文件 /home/用户/资料库/笔记/周报.md：没有访问权限（另有 1 个）。请检查文件所在的磁盘后再试。`,
    `我的：资料库: 2 files could not be read; ${UNCHANGED} them, and the copies elsewhere are unchanged. Cannot read the file /home/用户/资料库/笔记/周报.md: permission denied (and 1 more). Check the disk the files are on, then try again.`,
  ],
  // Without English a line is shown as written; a looser text must not take a line meant for
  // another, as its value would hold a sentence.
  ['同步完成，上传 0 项，下载 0 项的新说法', '同步完成，上传 0 项，下载 0 项的新说法'],
  ['导入完成：新增 2 项，另有说明，跳过重复 0', '导入完成：新增 2 项，另有说明，跳过重复 0'],
])('the service record %s reads in English as %s', (line, english) => {
  useLanguage('en');
  expect(lineText(line)).toBe(english);
});
