// Configuration backups kept on this computer, and going back to one of them.
import {useCallback, useEffect, useState} from 'react';
import {brain} from '../bridge.js';
import {lineText, tr} from '../i18n.js';
import {formatSize, formatTime} from '../format.js';
import {useNotices} from '../notices.jsx';
import {bumpRefresh, offerSnapshot, useSnapshot} from '../snapshot.js';
import {Dialog, DialogFooter, ErrorLine, Section, useAction} from './ui.jsx';

const REASONS = Object.freeze({
  manual: '手动保存',
  'before-upgrade': '升级前保护',
  'before-restore': '恢复前保护',
  'healthy-start': '正常启动保护',
});

export const TASK_RUNNING = '任务进行中。请先完成或暂停任务，再备份或恢复配置。';

function valid(backup) {
  const files = backup.files ?? [];
  return files.length > 0 && files.every((file) => file.valid);
}

export function ConfigurationBackups() {
  const {snapshot} = useSnapshot();
  const {notify} = useNotices();
  const [list, setList] = useState(null);
  const [restoring, setRestoring] = useState(null);
  const load = useAction();
  const action = useAction();
  const running = Boolean(snapshot?.running);

  const read = useCallback(
    () =>
      load.run(async () => {
        setList(await brain.configurationBackups());
      }),
    [load.run],
  );

  useEffect(() => {
    read();
  }, [read]);

  const backUpNow = () =>
    action.run(async () => {
      const answer = await brain.createConfigurationBackup();
      if (answer && Array.isArray(answer.backups)) setList(answer);
      else await read();
      notify(tr('已在本机保存并校验配置备份'));
    });

  const openFolder = () => action.run(() => brain.openConfigurationBackups());

  return (
    <Section
      title={tr('配置备份与回退')}
      actions={
        <button type="button" className="link" disabled={load.busy} onClick={read}>
          {tr('刷新配置备份')}
        </button>
      }
    >
      {running && <p className="message warning">{tr(TASK_RUNNING)}</p>}
      {list?.notice && <p className="footnote">{lineText(list.notice)}</p>}
      <div className="set-actions">
        <button type="button" className="btn" disabled={running || action.busy} onClick={backUpNow}>
          {tr('立即备份配置')}
        </button>
        <button type="button" className="btn" disabled={running || action.busy} onClick={openFolder}>
          {tr('打开配置备份目录')}
        </button>
      </div>
      <ErrorLine error={load.error ?? action.error} />
      {list && (list.backups ?? []).length === 0 && <p className="empty">{tr('还没有配置备份。')}</p>}
      <ul className="set-list">
        {(list?.backups ?? []).map((backup) => (
          <li key={backup.id} className="item">
            <div className="set-item-head">
              <span className="set-item-title">{tr(REASONS[backup.reason] ?? '配置备份')}</span>
              <span className="set-muted">
                {formatTime(backup.createdAt)}
                {backup.appVersion ? ` · ${backup.appVersion}` : ''}
              </span>
              <button
                type="button"
                className="btn small"
                disabled={running || !valid(backup)}
                onClick={() => setRestoring(backup)}
              >
                {tr('恢复这份配置')}
              </button>
            </div>
            <ul className="set-compact">
              {(backup.files ?? []).map((file) => (
                <li key={file.name} className={file.valid ? '' : 'set-bad'}>
                  <span className="mono">{file.name}</span> · {formatSize(file.size)} ·{' '}
                  <span className="mono">{String(file.sha256 ?? '').slice(0, 12)}</span>
                  {file.valid ? ` · ${tr('校验通过')}` : ` · ${file.error || tr('校验未通过')}`}
                </li>
              ))}
            </ul>
          </li>
        ))}
      </ul>
      {restoring && (
        <RestoreDialog
          backup={restoring}
          disabled={running}
          onClose={() => setRestoring(null)}
          onRestored={async () => {
            setRestoring(null);
            await read();
            bumpRefresh();
            notify(tr('配置已恢复；请重新确认 AI 读取范围和自动计划'));
          }}
        />
      )}
    </Section>
  );
}

function RestoreDialog({backup, disabled, onClose, onRestored}) {
  const [sure, setSure] = useState(false);
  const action = useAction();
  const restore = () =>
    action.run(async () => {
      offerSnapshot(await brain.restoreConfigurationBackup(backup.id));
      await onRestored();
    });
  return (
    <Dialog
      title={tr('恢复这份配置')}
      onClose={onClose}
      footer={
        <DialogFooter
          label={tr('确认恢复配置')}
          disabled={!sure || disabled || action.busy}
          danger
          onConfirm={restore}
          onCancel={onClose}
        />
      }
    >
      <p>
        {tr(REASONS[backup.reason] ?? '配置备份')} · {formatTime(backup.createdAt)}
      </p>
      <p className="footnote">{tr('恢复前会自动保存当前配置。恢复后请重新核对 AI 的读取范围和自动计划。')}</p>
      <label className="set-check">
        <input type="checkbox" checked={sure} onChange={(event) => setSure(event.target.checked)} />
        {tr('我确认恢复这份配置，并重新核对读取范围')}
      </label>
      <ErrorLine error={action.error} />
    </Dialog>
  );
}
