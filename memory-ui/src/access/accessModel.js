// Reading the agent access state: clients, their project access and sources.
import {tr} from '../i18n.js';

// A stored client without `projectAccess` reads as limited to its project identifiers when it
// has some, else as open to every project and to global content.
export function projectAccessOf(client) {
  if (client?.projectAccess && typeof client.projectAccess === 'object') {
    return {
      mode: client.projectAccess.mode === 'selected' ? 'selected' : 'all',
      includeGlobal: Boolean(client.projectAccess.includeGlobal),
      projectIds: Array.isArray(client.projectAccess.projectIds) ? client.projectAccess.projectIds : [],
    };
  }
  const ids = Array.isArray(client?.projectIds) ? client.projectIds : [];
  return {mode: ids.length > 0 ? 'selected' : 'all', includeGlobal: ids.length === 0, projectIds: ids};
}

export function mayReadSkill(client, libraryId, project) {
  const source = (client?.sourceChoices ?? client?.choices ?? []).find((entry) => entry.libraryId === libraryId);
  if (!source || !(source.scopes ?? []).includes('skills')) return false;
  const access = projectAccessOf(client);
  if (access.mode !== 'selected') return true;
  if (project) return access.projectIds.includes(project);
  return access.includeGlobal;
}

// The text for whether the chosen identity may read a skill.
export function skillReadability(client, libraryId, project) {
  if (!client) return tr('尚未配置读取身份');
  if (!client.enabled) return tr('此身份未启用');
  if (!mayReadSkill(client, libraryId, project)) return tr('此技能不在读取范围内');
  return tr('已获准读取此技能');
}

export const ERROR_CODES = Object.freeze({
  CLIENT_NOT_AUTHORIZED: '此智能体未启用或授权已撤销，请检查访问权限。',
  NOT_ALLOWED: '当前资料不在可读范围内，请检查来源和项目权限。',
  ACCESS_CHANGED: '当前资料不在可读范围内，请检查来源和项目权限。',
  ACCESS_UNAVAILABLE: '当前资料不在可读范围内，请检查来源和项目权限。',
  INVALID_ACCESS: '当前资料不在可读范围内，请检查来源和项目权限。',
  SOURCE_UNAVAILABLE: '本地资料来源不可用，请检查资料目录。',
  CONTENT_CHANGED: '资料或索引已更新，请重新检索后再读取。',
  STALE_CURSOR: '资料或索引已更新，请重新检索后再读取。',
  PRIVATE_CONTENT: '此内容已按私密排除规则阻止读取。',
  NOT_FOUND: '记录不存在或已不在可读范围内。',
  SESSION_NOT_FOUND: '没有在本机的 Claude Code 或 Codex 会话记录里找到导入标记，对话未保存。',
  BUSY: '当前调用繁忙，请稍后重试。',
  RATE_LIMITED: '当前调用繁忙，请稍后重试。',
  TOO_LARGE: '内容超过读取限制，请缩小查询或读取范围。',
  RESPONSE_TOO_LARGE: '内容超过读取限制，请缩小查询或读取范围。',
  LINE_TOO_LARGE: '内容超过读取限制，请缩小查询或读取范围。',
});

export function errorCodeText(code) {
  return tr(ERROR_CODES[code] ?? '本机调用未完成，请检查资料来源和访问权限后重试。');
}

// The default profile of a new agent: everything readable, suggestions allowed.
export function defaultProfile(snapshot, name = '') {
  return {
    name,
    enabled: true,
    mode: 'propose',
    projectIds: [],
    projectAccess: {mode: 'all', includeGlobal: true, projectIds: []},
    choices: (snapshot?.libraries ?? [])
      .filter((library) => library.syncMode === 'local' || library.syncMode === 'backup')
      .map((library) => ({libraryId: library.id, scopes: ['skills', 'knowledge', 'memory']})),
  };
}
