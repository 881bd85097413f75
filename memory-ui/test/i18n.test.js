import {afterEach, describe, expect, test} from 'vitest';
import {errorText, lockErrorText, quorlResolveLanguage, setPreference, startLanguage, statusText, tr} from '../src/i18n.js';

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
