// Codes of the service and their texts.
import {tr} from '../i18n.js';

export const CATEGORIES = Object.freeze([
  ['knowledge', '知识'],
  ['daily', '每日记录'],
  ['weekly', '每周整理'],
  ['decision', '决定'],
  ['idea', '想法'],
  ['conversation', '问答'],
  ['activity', '活动摘要'],
  ['note', '笔记'],
  ['skill', '技能'],
  ['reference', '参考文档'],
]);

export const RECORD_KINDS = Object.freeze([
  ['note', '笔记'],
  ['knowledge', '知识'],
  ['decision', '决定'],
  ['conversation', '会话'],
  ['activity', '活动摘要'],
]);

export const RECORD_STATUSES = Object.freeze([
  ['draft', '待确认'],
  ['recorded', '已记录（非权威）'],
  ['confirmed', '已确认'],
  ['superseded', '已被替代'],
  ['archived', '已归档'],
]);

export const ENTRY_REASONS = Object.freeze({
  private: '私密内容，不进入共享检索',
  ledger: '专用账号台账，不参与搜索或智能体读取',
  protected: '系统或受保护内容，不参与检索',
  link: '链接未跟随，请在本机核对目标',
  unsupported: '此格式暂不支持正文检索',
  'too-large': '文件超过阅读上限，请在本机打开',
  'outside-index': '可按目录浏览，未纳入全文检索',
  unreadable: '暂时无法读取，请检查来源',
});

export const INDEX_STATES = Object.freeze({
  indexed: '可搜索',
  excluded: '已排除',
  unsupported: '格式未支持',
  'not-indexed': '未纳入检索',
});

export const BACKUP_STATES = Object.freeze({
  unchanged: '与上次备份版本一致',
  changed: '有新修改，尚未备份',
  'not-backed-up': '尚未备份',
  excluded: '不参与备份',
  unknown: '尚未核对文件版本',
});

function labelOf(table, code) {
  const found = table.find(([value]) => value === code);
  return found ? tr(found[1]) : String(code ?? '');
}

export const categoryLabel = (code) => labelOf(CATEGORIES, code);
export const kindLabel = (code) => labelOf(RECORD_KINDS, code);
export const statusLabel = (code) => labelOf(RECORD_STATUSES, code);
export const reasonText = (code) => (ENTRY_REASONS[code] ? tr(ENTRY_REASONS[code]) : '');
export const indexStateText = (code) => (INDEX_STATES[code] ? tr(INDEX_STATES[code]) : String(code ?? ''));
export const backupStateText = (code) => (BACKUP_STATES[code] ? tr(BACKUP_STATES[code]) : String(code ?? ''));

// Libraries that hold the user's own files (not test libraries).
export function ownLibraries(snapshot) {
  return (snapshot?.libraries ?? []).filter((library) => library.syncMode === 'local' || library.syncMode === 'backup');
}
