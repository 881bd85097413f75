// What the settings screens read from the snapshot: library modes, labels, the storage
// connections, schedules and the default folder layouts.
import {tr} from '../i18n.js';
import {backupLibraries} from '../backup-status.js';
import standardLayouts from './standard-layouts.json';

export const STATUS_LABELS = Object.freeze({
  idle: '就绪',
  running: '同步中',
  conflict: '有冲突',
  error: '需重试',
  paused: '已暂停',
});

export const CATEGORY_LABELS = Object.freeze({
  brain: '大脑资料',
  materials: '公共素材',
  project: '制作项目',
  reference: '参考研究',
  custom: '自定义资料',
});

export const CATEGORIES = Object.freeze(Object.keys(CATEGORY_LABELS));

// The mode a test library is created with: any value other than "local" and "backup" is one.
export const TEST_SYNC_MODE = 'sync';

export const isLocalOnly = (library) => library?.syncMode === 'local';
export const isBackupMode = (library) => library?.syncMode === 'backup';
export const isTestLibrary = (library) => Boolean(library) && !isLocalOnly(library) && !isBackupMode(library);
export const isUserLibrary = (library) => isLocalOnly(library) || isBackupMode(library);

export function libraries(snapshot) {
  return snapshot?.libraries ?? [];
}

export function profiles(snapshot) {
  return snapshot?.profiles ?? [];
}

// The libraries in mode "local" or "backup".
export function userLibraries(snapshot) {
  return libraries(snapshot).filter(isUserLibrary);
}

export function localOnlyLibraries(snapshot) {
  return libraries(snapshot).filter(isLocalOnly);
}

export function libraryById(snapshot, id) {
  return libraries(snapshot).find((library) => library.id === id) ?? null;
}

export function profileById(snapshot, id) {
  return profiles(snapshot).find((profile) => profile.id === id) ?? null;
}

export function backupProfiles(snapshot) {
  return profiles(snapshot).filter((profile) => profile.scope === 'backup');
}

// Where imports go unless the user picks: the first "brain" library, else the first library in
// mode "local" or "backup".
export function defaultDestination(snapshot) {
  const candidates = userLibraries(snapshot);
  return candidates.find((library) => library.category === 'brain') ?? candidates[0] ?? null;
}

// The backup connection the settings page shows: the first backup connection that a backup
// library uses, else the first backup connection.
export function shownBackupProfile(snapshot) {
  const used = new Set(backupLibraries(snapshot).map((library) => library.profileId));
  const candidates = backupProfiles(snapshot);
  return candidates.find((profile) => used.has(profile.id)) ?? candidates[0] ?? null;
}

export function isWaiting(library) {
  return library?.backupTask?.status === 'retrying' && Boolean(library?.backupTask?.sourceWait);
}

// The label of a library's state on its pill.
export function libraryStatusText(library) {
  if (isWaiting(library)) return tr('等待文件稳定');
  if (isBackupMode(library) && library.status === 'running') return tr('备份中');
  return tr(STATUS_LABELS[library?.status] ?? STATUS_LABELS.idle);
}

export function categoryText(category) {
  return tr(CATEGORY_LABELS[category] ?? CATEGORY_LABELS.custom);
}

export function systemTimeZone() {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
  } catch {
    return 'UTC';
  }
}

export const WEEKDAYS = Object.freeze(['周日', '周一', '周二', '周三', '周四', '周五', '周六']);
export const DEFAULT_BACKUP_TIME = '22:00';

export function defaultSchedule(kind = 'daily') {
  return {
    kind,
    time: DEFAULT_BACKUP_TIME,
    timeZone: systemTimeZone(),
    weekday: 1,
    intervalMinutes: 60,
    windowStart: 1,
    windowEnd: 6,
  };
}

function hour(value) {
  const number = Number(value);
  return `${String(Number.isFinite(number) ? number : 0).padStart(2, '0')}:00`;
}

// How a library's schedule reads on the screens.
export function scheduleText(library) {
  if (!library) return '';
  if (isLocalOnly(library)) return tr('仅本地使用 · 未开启备份');
  const schedule = library.schedule ?? {};
  if (isBackupMode(library)) {
    const time = schedule.time || DEFAULT_BACKUP_TIME;
    const zone = schedule.timeZone || systemTimeZone();
    if (schedule.kind === 'daily') return `${tr('每天')} ${time} · ${zone}`;
    if (schedule.kind === 'weekly') {
      const day = WEEKDAYS[Number(schedule.weekday) % 7] ?? WEEKDAYS[1];
      return `${tr('每周')} ${tr(day)} ${time} · ${zone}`;
    }
    return tr('手动备份');
  }
  if (schedule.kind === 'interval') return tr('每 {0} 分钟', null, schedule.intervalMinutes);
  if (schedule.kind === 'window') return `${tr('每天')} ${hour(schedule.windowStart)}–${hour(schedule.windowEnd)}`;
  return tr('手动同步');
}

// The default project templates of a project library.
export const DEFAULT_TEMPLATES = Object.freeze([
  {id: 'general', name: '通用项目', folders: []},
  {id: 'development', name: '研发项目', folders: ['specs', 'deliverables']},
  {id: 'research', name: '研究项目', folders: ['sources', 'analysis']},
  {id: 'operations', name: '运营项目', folders: ['campaigns', 'reports']},
  {id: 'production', name: '制作项目', folders: ['plans', 'assets', 'production', 'reviews', 'deliverables']},
]);

// The folder purposes of a project library, each in a folder of the same name by default.
export const FOLDER_PURPOSES = Object.freeze([
  ['inbox', '收件箱'],
  ['conversations', '聊天'],
  ['memory', '记忆'],
  ['knowledge', '知识'],
  ['skills', '技能'],
  ['ideas', '想法'],
  ['docs', '文档'],
  ['attachments', '附件'],
  ['projects', '项目'],
  ['history', '修订历史'],
]);

export function defaultFolders() {
  return Object.fromEntries(FOLDER_PURPOSES.map(([purpose]) => [purpose, purpose]));
}

// The standard layout of each category, shown in folder management: [folder, purpose]. The
// memory service makes its folders from the same file, so what the page lists is what it makes.
export const STANDARD_LAYOUTS = Object.freeze(
  Object.fromEntries(
    Object.entries(standardLayouts).map(([category, layout]) => [
      category,
      Object.freeze(layout.folders.map(({folder, purpose}) => Object.freeze([folder, purpose]))),
    ]),
  ),
);

// The error text of a library, if any.
export function libraryError(library) {
  const text = String(library?.lastError ?? '').trim();
  return text || null;
}

export function conflictCount(library) {
  return Number(library?.counts?.conflicts ?? 0) || 0;
}

// A random identifier in the UUID form.
export function newId() {
  if (globalThis.crypto?.randomUUID) return globalThis.crypto.randomUUID();
  const bytes = new Uint8Array(16);
  globalThis.crypto.getRandomValues(bytes);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

// The last element of a folder path.
export function lastPathElement(path) {
  const parts = String(path ?? '').split(/[\\/]+/).filter(Boolean);
  return parts.length ? parts[parts.length - 1] : '';
}

// At most `limit` characters (code points, so no surrogate pair is cut in half).
export function cut(text, limit) {
  return Array.from(String(text ?? '')).slice(0, limit).join('');
}

export function joinPath(folder, name) {
  const base = String(folder ?? '').replace(/\/+$/, '');
  const leaf = String(name ?? '').replace(/^\/+/, '');
  return base ? `${base}/${leaf}` : leaf;
}
