// The backup status worked out from a snapshot, over the backup-mode libraries whose
// connection is a backup connection. Shared by the top bar and the settings screens.
import {tr} from './i18n.js';

export const BACKUP_PHASES = Object.freeze({
  uploading: '正在上传',
  verifying: '正在校验文件',
  saving: '正在保存备份记录',
  scanning: '正在检查本地文件',
  preparing: '正在准备备份',
});

export function backupPhase(phase) {
  const text = String(phase ?? '');
  if (text === '上传') return 'uploading';
  if (text === '保存备份集' || text.includes('校验')) return 'verifying';
  if (text === '保存备份' || text === '保存提交') return 'saving';
  if (text === '扫描' || text === '读取云端') return 'scanning';
  return 'preparing';
}

export function backupLibraries(snapshot) {
  if (!snapshot) return [];
  const backupProfiles = new Set(
    (snapshot.profiles ?? []).filter((profile) => profile.scope === 'backup').map((profile) => profile.id),
  );
  return (snapshot.libraries ?? []).filter(
    (library) => library.syncMode === 'backup' && backupProfiles.has(library.profileId),
  );
}

function validTime(value) {
  if (value === null || value === undefined || value === '') return null;
  const time = typeof value === 'number' ? value : Date.parse(value);
  return Number.isFinite(time) ? time : null;
}

// {status, phase?, lastSuccessAt?}; status is one of loading, unconfigured, running, waiting,
// retrying, error, paused, complete, partial, ready.
export function backupStatus(snapshot) {
  if (!snapshot) return {status: 'loading'};
  const libraries = backupLibraries(snapshot);
  if (libraries.length === 0) return {status: 'unconfigured'};
  const task = (library) => library.backupTask ?? {};
  if (snapshot.running && libraries.some((library) => library.status === 'running')) {
    return {status: 'running', phase: backupPhase(snapshot.progress?.phase)};
  }
  if (libraries.some((library) => task(library).status === 'retrying' && task(library).sourceWait)) {
    return {status: 'waiting'};
  }
  if (libraries.some((library) => task(library).status === 'retrying')) return {status: 'retrying'};
  const failed = (library) =>
    task(library).status === 'error' ||
    library.status === 'conflict' ||
    (library.status === 'error' && task(library).status !== 'retrying') ||
    (task(library).status === 'running' && !snapshot.running);
  if (libraries.some(failed)) return {status: 'error'};
  if (libraries.some((library) => task(library).status === 'paused' || library.status === 'paused')) {
    return {status: 'paused'};
  }
  const successes = libraries.map((library) => validTime(task(library).lastSuccessAt));
  const done = successes.filter((time) => time !== null);
  if (done.length === libraries.length) return {status: 'complete', lastSuccessAt: Math.max(...done)};
  if (done.length > 0) return {status: 'partial'};
  return {status: 'ready'};
}

export function backupNeedsAttention(snapshot) {
  return ['error', 'paused', 'retrying'].includes(backupStatus(snapshot).status);
}

export function backupStatusText(result, formatTime) {
  switch (result.status) {
    case 'loading':
      return tr('正在读取备份状态…');
    case 'unconfigured':
      return tr('尚未设置云端备份');
    case 'running':
      return tr(BACKUP_PHASES[result.phase]);
    case 'waiting':
      return tr('等待文件稳定');
    case 'retrying':
      return tr('等待自动重试');
    case 'error':
      return tr('备份未完成');
    case 'paused':
      return tr('备份已暂停');
    case 'complete':
      return tr('上次完成：') + formatTime(result.lastSuccessAt);
    case 'partial':
      return tr('部分资料库尚未备份');
    default:
      return tr('尚未完成首次备份');
  }
}

// Libraries that wait for their files to stop changing before a backup.
export function waitingLibraries(snapshot) {
  return (snapshot?.libraries ?? []).filter(
    (library) => library.backupTask?.status === 'retrying' && library.backupTask?.sourceWait,
  );
}
