// The interface language of the project-memory pages: the same preference, stored under the
// same key and resolved by the same rule as the workspace pages, so a choice made on either
// kind of page holds on both. Texts are written in Chinese; English comes from a pair given
// where the text is used, or from the English table keyed by the Chinese text.
import {useSyncExternalStore} from 'react';
import {readStored, writeStored} from './storage.js';
import shell from './text/en-shell.js';
import projects from './text/en-projects.js';
import memory from './text/en-memory.js';
import access from './text/en-access.js';
import settings from './text/en-settings.js';
import fileErrors from './text/en-file-errors.js';

export const LANGUAGE_KEY = 'quorl.language';
export const LANGUAGE_EVENT = 'recallory-language';
const PREFERENCES = Object.freeze(['system', 'zh', 'en']);

export const EN = Object.freeze({...shell, ...projects, ...memory, ...access, ...settings, ...fileErrors});

export function quorlResolveLanguage(preference, browser) {
  if (preference === 'en' || preference === 'zh') return preference;
  const listed = browser && Array.isArray(browser.languages) && browser.languages.length > 0;
  const candidates = listed ? browser.languages : [browser ? browser.language : undefined];
  for (const candidate of candidates) {
    const primary = String(candidate ?? '').toLowerCase().split(/[-_]/)[0];
    if (primary === 'zh' || primary === 'en') return primary;
  }
  return 'en';
}

function storedPreference() {
  const value = readStored(LANGUAGE_KEY);
  return value === 'zh' || value === 'en' ? value : 'system';
}

let current = {preference: 'system', lang: 'en'};
const listeners = new Set();

function apply(preference) {
  const lang = quorlResolveLanguage(preference, typeof navigator === 'undefined' ? null : navigator);
  if (preference !== current.preference || lang !== current.lang) current = {preference, lang};
  if (typeof document !== 'undefined') document.documentElement.lang = lang === 'zh' ? 'zh-CN' : 'en';
  for (const listener of Array.from(listeners)) listener();
}

export function currentLanguage() {
  return current.lang;
}

export function currentPreference() {
  return current.preference;
}

export function locale() {
  return current.lang === 'zh' ? 'zh-CN' : 'en-US';
}

export function setPreference(value) {
  if (!PREFERENCES.includes(value)) return;
  writeStored(LANGUAGE_KEY, value);
  apply(value);
  window.dispatchEvent(new CustomEvent(LANGUAGE_EVENT, {detail: value}));
}

// Reads the stored preference and follows the system and the other pages from then on.
// Answers a function that stops following.
export function startLanguage(win = window) {
  apply(storedPreference());
  const onSystem = () => {
    if (current.preference === 'system') apply('system');
  };
  const onStorage = (event) => {
    if (event.key === null || event.key === LANGUAGE_KEY) apply(storedPreference());
  };
  win.addEventListener('languagechange', onSystem);
  win.addEventListener('storage', onStorage);
  return () => {
    win.removeEventListener('languagechange', onSystem);
    win.removeEventListener('storage', onStorage);
  };
}

function subscribe(listener) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function snapshot() {
  return current;
}

export function useLanguage() {
  const {lang, preference} = useSyncExternalStore(subscribe, snapshot, snapshot);
  return {lang, preference, setPreference};
}

// "{0|one|other}" in a text is "one" when the value at position 0 is 1, else "other": English
// counts read "1 file" and "2 files".
function fill(text, values) {
  const counted = text.replace(/\{(\d+)\|([^|{}]*)\|([^|{}]*)\}/g, (_, index, one, other) =>
    Number(values[Number(index)]) === 1 ? one : other,
  );
  return counted.replace(/\{(\d+)\}/g, (_, index) => {
    const value = values[Number(index)];
    return value === undefined || value === null ? '' : String(value);
  });
}

// tr(zh) or tr(zh, null, ...values): the English table decides (the Chinese text when it has
// no entry). tr(zh, en, ...values): the pair decides. Placeholders "{0}", "{1}", … take the
// values of their position in both languages.
export function tr(zh, en = null, ...values) {
  let text = zh;
  if (current.lang === 'en') text = typeof en === 'string' ? en : (EN[zh] ?? zh);
  return fill(text, values);
}

const CHINESE = /[\u4e00-\u9fff]/;
const REMOTE_PREFIX = /^Error invoking remote method '.*?': (?:Error: )?/s;

export function messageOf(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  return String(error ?? '');
}

const ERROR_CLASSES = [
  [/并发|已经变|已被修改|版本.*变化|内容.*变化/s, 'The content has changed. Refresh it before saving again.'],
  [/私密|隐私|敏感|凭据|密钥/, 'This operation includes protected or sensitive data. Review the selected content and scope.'],
  [/权限|授权|未开放|范围/, 'Access is unavailable for this scope. Check the source and access settings.'],
  [/不存在|不可用|无法读取|找不到/, 'The selected source is unavailable. Check its location, then try again.'],
  [/空间|磁盘/, 'There is not enough disk space. Free some space and try again.'],
  [/连接|网络|超时/, 'The connection failed. Check your network and storage settings, then retry.'],
  [/校验|损坏|不完整/, 'Validation failed. Keep the original files and check the source before retrying.'],
  [/请选择|必须|无效|不能为空|名称|格式/, 'Check the required fields and their format, then try again.'],
];
const ERROR_FALLBACK =
  'The operation could not be completed. Check the selected source and settings, then try again.';

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// A text of the table with placeholders as a pattern over whole lines, the texts with the most
// words of their own tried first. A placeholder with the table's own words on both sides may
// hold a Chinese name (a folder, a library), and so may one that meets the words at a
// full-width colon ("NAME：…", "…：NAME"), as the service joins a name to its text; a name holds
// no sentence punctuation. Any other placeholder at either end of the text may hold no Chinese,
// or "{0} 项" would turn the tail of another line into English and leave its head in Chinese.
const templates = Object.keys(EN)
  .filter((key) => /\{\d+\}/.test(key))
  .map((key) => {
    const parts = key.split(/(\{\d+\})/);
    const order = [];
    const enclosed = [];
    const source = parts
      .map((part, index) => {
        const placeholder = /^\{(\d+)\}$/.exec(part);
        if (!placeholder) return escapeRegExp(part);
        order.push(Number(placeholder[1]));
        const before = parts[index - 1];
        const after = parts[index + 1];
        enclosed.push((before !== '' && after !== '') || before.endsWith('：') || after.startsWith('：'));
        return '(.*?)';
      })
      .join('');
    const words = parts.filter((part) => !/^\{\d+\}$/.test(part)).join('').length;
    return {key, pattern: new RegExp(`^${source}$`, 's'), order, enclosed, words};
  })
  .sort((a, b) => b.words - a.words);

const SENTENCE_MARKS = /[，。；！？]/;

// A placeholder's value as the English reads it, or null where the text does not fit. Between
// the table's own words a value may itself be a line the table knows, alone or after a name and
// a colon, as when the service puts a failure after "备份未完成：": it reads in English too. A
// bare name stays as written, even one that happens to be a word of the table.
function filledValue(part, enclosed) {
  if (!CHINESE.test(part)) return part;
  if (!enclosed) return null;
  // A whole sentence of the table reads in English; a bare name never does, even one that is a
  // word of the table.
  if (SENTENCE_MARKS.test(part) && Object.hasOwn(EN, part)) return EN[part];
  const english = filledTemplate(part) ?? namedLine(part);
  if (english !== null) return english;
  return SENTENCE_MARKS.test(part) ? null : part;
}

// The English of a line that fills one of the table's texts with placeholders, or null.
function filledTemplate(message) {
  for (const {key, pattern, order, enclosed} of templates) {
    const match = pattern.exec(message);
    if (!match) continue;
    const parts = match.slice(1).map((part, index) => filledValue(part, enclosed[index]));
    if (parts.includes(null)) continue;
    const values = [];
    order.forEach((position, index) => {
      values[position] = parts[index];
    });
    return fill(EN[key], values);
  }
  return null;
}

// "NAME：TEXT" with TEXT a text of the table: the name as written and the English of the text.
// A name may hold a full-width colon itself, so each colon is tried in turn.
function namedLine(message) {
  for (let colon = message.indexOf('：'); colon !== -1; colon = message.indexOf('：', colon + 1)) {
    if (colon === 0) continue;
    const rest = message.slice(colon + 1);
    const english = Object.hasOwn(EN, rest) ? EN[rest] : filledTemplate(rest);
    if (english !== null) return `${message.slice(0, colon)}: ${english}`;
  }
  return null;
}

// A progress or log line of the service: translated when the table knows it, else matched
// against the table's texts with placeholders, else the fallback given.
export function statusText(text, fallback = 'Status updated') {
  const message = String(text ?? '');
  if (current.lang !== 'en') return message;
  if (Object.hasOwn(EN, message)) return EN[message];
  return filledTemplate(message) ?? fallback;
}

// A line of the service as the user reads it: in English the table's text where it has one
// (for "NAME：TEXT", the name and the English of the text), else the line as written.
export function lineText(text) {
  const message = String(text ?? '');
  const whole = statusText(message, null);
  if (whole !== null) return whole;
  return namedLine(message) ?? message;
}

// The text of a failure as the user sees it: in English the table's own text where it has one
// (a failure that names a file or folder fills its placeholders), else the class of the failure.
export function errorText(error) {
  const message = messageOf(error).replace(REMOTE_PREFIX, '');
  if (current.lang !== 'en') return message;
  if (Object.hasOwn(EN, message)) return EN[message];
  if (!CHINESE.test(message)) return message;
  const filled = filledTemplate(message);
  if (filled !== null) return filled;
  for (const [pattern, text] of ERROR_CLASSES) if (pattern.test(message)) return text;
  return ERROR_FALLBACK;
}

const LOCK_MESSAGES = [
  ['PIN 不正确', 'Incorrect PIN.'],
  ['恢复码不正确', 'The recovery code is incorrect or no longer valid.'],
  ['尝试次数过多', 'Too many attempts. Wait for the countdown to finish.'],
  ['两次输入', 'The PINs do not match.'],
  ['四位', 'Enter and confirm a four-digit PIN.'],
  ['确认 PIN', 'Enter and confirm a four-digit PIN.'],
  ['锁定状态已变化', 'Lock state changed. Please try again.'],
  ['已锁定', 'The library is locked. Enter your PIN to continue.'],
  ['系统凭据保护', 'System credential protection is unavailable. Keep the existing lock configuration and try again.'],
];

// The text of a failed app-lock operation.
export function lockErrorText(error) {
  const message = messageOf(error)
    .replace(REMOTE_PREFIX, '')
    .replace(/^(?:(?:Error|AppLockError):\s*)+/, '');
  if (current.lang !== 'en') return message;
  for (const [needle, text] of LOCK_MESSAGES) if (message.includes(needle)) return text;
  return 'The lock operation failed. Try again without deleting your lock configuration.';
}

if (typeof window !== 'undefined') window.quorlResolveLanguage = quorlResolveLanguage;
