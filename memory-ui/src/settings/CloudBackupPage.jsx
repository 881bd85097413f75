// The cloud backup page: how the backups stand, the backup connections and which libraries
// are backed up where.
import {useState} from 'react';
import {backupLibraries, backupStatus, backupStatusText} from '../backup-status.js';
import {brain} from '../bridge.js';
import {tr} from '../i18n.js';
import {formatTime} from '../format.js';
import {useNotices} from '../notices.jsx';
import {navigate} from '../router.js';
import {offerSnapshot, requestSnapshot, useSnapshot} from '../snapshot.js';
import {backUp, useBackupUnderWay} from './backupActions.js';
import {LibrarySettingsDialog} from './LibrarySettingsDialog.jsx';
import {
  backupProfiles,
  isWaiting,
  libraryError,
  libraryStatusText,
  localOnlyLibraries,
  profileById,
  scheduleText,
} from './model.js';
import {StorageConnectionDialog} from './StorageConnectionDialog.jsx';
import {ErrorLine, Section, SubPage, useAction} from './ui.jsx';

// Whether a task other than a backup keeps the service busy.
export function runningElsewhere(snapshot) {
  if (!snapshot?.running) return false;
  const backed = backupLibraries(snapshot);
  if (backed.some((library) => library.status === 'running')) return false;
  const waiting = (snapshot.libraries ?? []).some(isWaiting);
  return !(waiting && snapshot.progress?.phase === '等待文件稳定');
}

function showsError(library) {
  const task = library.backupTask?.status;
  return (
    library.status === 'error' || library.status === 'paused' || task === 'error' || task === 'paused' || task === 'retrying'
  );
}

export function CloudBackupPage() {
  const {snapshot} = useSnapshot();
  const {notify} = useNotices();
  const underWay = useBackupUnderWay();
  const action = useAction();
  const [connection, setConnection] = useState(null);
  const [settingsOf, setSettingsOf] = useState(null);

  const backed = backupLibraries(snapshot);
  const localOnly = localOnlyLibraries(snapshot);
  const status = backupStatus(snapshot);
  const successes = backed.map((library) => Date.parse(library.backupTask?.lastSuccessAt ?? '')).filter(Number.isFinite);
  const succeeded = successes.length;
  const lastSuccess = succeeded ? Math.max(...successes) : null;
  const waiting = status.status === 'waiting';
  const running = status.status === 'running';
  const elsewhere = runningElsewhere(snapshot);

  const backUpSome = (ids) =>
    action.run(() => backUp(ids, {snapshot, busy: action.busy, fromSettings: true, notify}));

  const stop = () =>
    action.run(async () => {
      offerSnapshot(await brain.cancelCloudBackup());
      await requestSnapshot();
    });

  return (
    <SubPage title={tr('云端备份')}>
      <Section
        title={tr('备份概览')}
        actions={
          <>
            <button type="button" className="btn" onClick={() => navigate('settings', {sub: 'activity'})}>
              {tr('查看记录')}
            </button>
            {(running || waiting) && (
              <button type="button" className="btn" disabled={elsewhere || action.busy} onClick={stop}>
                {running ? tr('暂停备份') : tr('停止等待')}
              </button>
            )}
            <button
              type="button"
              className="btn primary"
              disabled={action.busy || underWay || backed.length === 0}
              onClick={() => backUpSome(backed.map((library) => library.id))}
            >
              {tr('备份全部（{0}）', null, backed.length)}
            </button>
          </>
        }
      >
        <p className="set-item-title">{backupStatusText(status, formatTime)}</p>
        <p>{tr('已设置备份 {0} 个资料库，其中 {1} 个已完成备份。', null, backed.length, succeeded)}</p>
        {waiting && <p className="message warning">{tr('文件仍在修改，稳定后将自动继续，无需重复点击。')}</p>}
        {status.status !== 'complete' && lastSuccess && (
          <p className="footnote">
            {tr('上次成功：', 'Last success: ')}{formatTime(lastSuccess)}
          </p>
        )}
        <ErrorLine error={action.error} />
      </Section>

      <Section
        title={tr('云端连接')}
        actions={
          <button type="button" className="btn" onClick={() => setConnection({profile: null})}>
            {tr('添加云端连接')}
          </button>
        }
      >
        {backupProfiles(snapshot).length === 0 && <p className="empty">{tr('还没有备份位置。')}</p>}
        <ul className="set-list">
          {backupProfiles(snapshot).map((profile) => (
            <li key={profile.id} className="set-library-row">
              <div>
                <span className="set-item-title">{profile.name}</span>
                <span className="set-muted">
                  {profile.kind === 'oss'
                    ? tr('阿里云 OSS · 连接设置不代表备份已完成')
                    : `${tr('本地文件夹 · ')}${profile.localRoot ?? ''}`}
                </span>
              </div>
              <button type="button" className="btn small" onClick={() => setConnection({profile})}>
                {tr('编辑连接')}
              </button>
            </li>
          ))}
        </ul>
      </Section>

      <Section title={tr('备份范围')}>
        <ul className="set-list">
          {backed.map((library) => {
            const profile = profileById(snapshot, library.profileId);
            return (
              <li key={library.id} className="item set-scope-row">
                <div>
                  <span className="set-item-title">{library.name}</span>{' '}
                  <span className="badge">{libraryStatusText(library)}</span>
                  <p className="set-muted">
                    {profile?.name ?? ''} · {scheduleText(library)}
                  </p>
                  {showsError(library) && libraryError(library) && (
                    <p className="message error">{libraryError(library)}</p>
                  )}
                </div>
                <div className="set-actions">
                  <button
                    type="button"
                    className="btn small primary"
                    disabled={action.busy || underWay || isWaiting(library)}
                    onClick={() => backUpSome([library.id])}
                  >
                    {showsError(library) ? tr('重试备份') : tr('备份到云端')}
                  </button>
                  <button type="button" className="btn small" onClick={() => setSettingsOf(library)}>
                    {tr('备份设置')}
                  </button>
                  <button
                    type="button"
                    className="btn small"
                    onClick={() => navigate('settings', {sub: 'recovery', libraryId: library.id})}
                  >
                    {tr('找回资料')}
                  </button>
                  <button
                    type="button"
                    className="btn small"
                    onClick={() => navigate('settings', {sub: 'library', libraryId: library.id})}
                  >
                    {tr('查看详情')}
                  </button>
                </div>
              </li>
            );
          })}
          {localOnly.map((library) => (
            <li key={library.id} className="item set-scope-row">
              <div>
                <span className="set-item-title">{library.name}</span>
                <p className="set-muted">{scheduleText(library)}</p>
              </div>
              <button type="button" className="btn small" onClick={() => setSettingsOf(library)}>
                {tr('设置备份')}
              </button>
            </li>
          ))}
        </ul>
      </Section>
      {connection && (
        <StorageConnectionDialog profile={connection.profile} purpose="backup" onClose={() => setConnection(null)} />
      )}
      {settingsOf && <LibrarySettingsDialog library={settingsOf} onClose={() => setSettingsOf(null)} />}
    </SubPage>
  );
}
