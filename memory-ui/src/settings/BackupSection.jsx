// The backup section of the settings page: where the backups go, how they stand, and the way
// to bring local-only libraries in.
import {useState} from 'react';
import {backupLibraries, backupStatus, backupStatusText} from '../backup-status.js';
import {errorText, tr} from '../i18n.js';
import {formatTime} from '../format.js';
import {useNotices} from '../notices.jsx';
import {navigate} from '../router.js';
import {useSnapshot} from '../snapshot.js';
import {attachLocalLibraries, backUp, useBackupUnderWay} from './backupActions.js';
import {libraryError, localOnlyLibraries, scheduleText, shownBackupProfile} from './model.js';
import {StorageConnectionDialog} from './StorageConnectionDialog.jsx';
import {ErrorLine, Section, useAction} from './ui.jsx';

export function profileKindText(profile) {
  return profile?.kind === 'oss' ? 'OSS' : tr('本地文件夹');
}

export function BackupSection() {
  const {snapshot} = useSnapshot();
  const {notify} = useNotices();
  const action = useAction();
  const underWay = useBackupUnderWay();
  const [settingUp, setSettingUp] = useState(false);

  const shown = shownBackupProfile(snapshot);
  const backed = backupLibraries(snapshot);
  const localOnly = localOnlyLibraries(snapshot);
  const status = backupStatus(snapshot);
  const firstError = backed.map(libraryError).find(Boolean);

  // The local-only libraries of `state` join a connection and the user is told so.
  const joinLocalLibraries = async (state, profileId) => {
    if (localOnlyLibraries(state).length === 0) return;
    await attachLocalLibraries(state, profileId);
    notify(tr('已加入备份，每天 22:00 自动备份。'));
  };
  // They join the connection shown here, the one the user sees as the destination, or the first
  // one "设置备份" saved.
  const joinBackup = () => action.run(() => joinLocalLibraries(snapshot, shown.id));
  const joinNewConnection = (profileId, answer) => joinLocalLibraries(answer, profileId);

  const backUpAll = () =>
    action.run(() =>
      backUp(
        backed.map((library) => library.id),
        {snapshot, busy: action.busy, fromSettings: true, notify},
      ),
    );

  if (!shown) {
    return (
      <Section title={tr('备份')}>
        <p>{tr('还没有备份。选一个文件夹（最好在移动硬盘上），或者用自己的阿里云 OSS。设好后每天 22:00 自动备份。')}</p>
        <div className="set-actions">
          <button type="button" className="btn primary" disabled={!snapshot} onClick={() => setSettingUp(true)}>
            {tr('设置备份')}
          </button>
        </div>
        <ErrorLine error={action.error} />
        {settingUp && (
          <StorageConnectionDialog
            purpose="backup"
            onClose={() => setSettingUp(false)}
            onSaved={joinNewConnection}
          />
        )}
      </Section>
    );
  }

  return (
    <Section title={tr('备份')}>
      <div className="set-backup-target">
        <span className="set-label">{tr('备份到')}</span>
        <strong>{shown.name}</strong>
        <span className="set-muted">{tr('（{0}）', '({0})', profileKindText(shown))}</span>
      </div>
      <dl className="set-facts">
        <div>
          <dt>{tr('计划')}</dt>
          <dd>{backed.length ? scheduleText(backed[0]) : tr('未开始')}</dd>
        </div>
        <div>
          <dt>{tr('状态')}</dt>
          <dd>{backupStatusText(status, formatTime)}</dd>
        </div>
      </dl>
      {firstError && <p className="message error">{errorText(firstError)}</p>}
      {localOnly.length > 0 && (
        <div className="message warning set-inline">
          <span>{tr('{0} 个资料库仅保存在本机。', null, localOnly.length)}</span>
          <button type="button" className="btn" disabled={action.busy} onClick={joinBackup}>
            {tr('一起备份')}
          </button>
        </div>
      )}
      <div className="set-actions">
        <button
          type="button"
          className="btn primary"
          disabled={action.busy || underWay || backed.length === 0}
          onClick={backUpAll}
        >
          {underWay ? tr('正在备份…') : tr('立即备份')}
        </button>
        <button type="button" className="link" onClick={() => navigate('settings', {sub: 'recovery'})}>
          {tr('找回资料')}
        </button>
        <button type="button" className="link" onClick={() => navigate('settings', {sub: 'cloud-backup'})}>
          {tr('更改')}
        </button>
      </div>
      <ErrorLine error={action.error} />
    </Section>
  );
}
