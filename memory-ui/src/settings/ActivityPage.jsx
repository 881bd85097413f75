// The activity page: what runs now, and the service's log, newest first.
import {useState} from 'react';
import {backupLibraries} from '../backup-status.js';
import {brain} from '../bridge.js';
import {lineText, statusText, tr} from '../i18n.js';
import {formatTime} from '../format.js';
import {useNotices} from '../notices.jsx';
import {offerSnapshot, useSnapshot} from '../snapshot.js';
import {libraryById} from './model.js';
import {ErrorLine, ProgressBar, Section, SubPage, useAction} from './ui.jsx';

export function newestFirst(logs) {
  return [...(logs ?? [])].sort((a, b) => String(b.time ?? '').localeCompare(String(a.time ?? '')));
}

export function ActivityPage() {
  const {snapshot} = useSnapshot();
  const {notify} = useNotices();
  const [onlyFailures, setOnlyFailures] = useState(false);
  const action = useAction();
  const progress = snapshot?.progress ?? {};
  const logs = newestFirst(snapshot?.logs).filter((entry) => !onlyFailures || entry.level === 'error');

  const syncAll = () =>
    action.run(async () => {
      offerSnapshot(await brain.sync());
      notify(tr('同步任务已结束，请查看各资料库状态'));
    });

  const pause = () =>
    action.run(async () => {
      offerSnapshot(await brain.cancel());
      notify(tr('已请求暂停，正在保存已完成的传输进度'));
    });

  return (
    <SubPage
      title={tr('传输记录')}
      actions={
        snapshot &&
        backupLibraries(snapshot).length === 0 && (
          <button type="button" className="btn" disabled={action.busy || snapshot.running} onClick={syncAll}>
            {tr('同步全部测试库')}
          </button>
        )
      }
    >
      <ErrorLine error={action.error} />
      {snapshot?.running && (
        <Section
          title={statusText(progress.message ?? '', 'Processing')}
          actions={
            <button type="button" className="btn" disabled={action.busy} onClick={pause}>
              {tr('暂停')}
            </button>
          }
        >
          {progress.path && <p className="mono set-muted">{progress.path}</p>}
          <ProgressBar done={progress.done} total={progress.total} label={tr('传输进度')} />
        </Section>
      )}
      <Section
        title={tr('记录')}
        actions={
          <div className="segmented" role="group" aria-label={tr('筛选')}>
            <button type="button" aria-pressed={!onlyFailures} onClick={() => setOnlyFailures(false)}>
              {tr('全部')}
            </button>
            <button type="button" aria-pressed={onlyFailures} onClick={() => setOnlyFailures(true)}>
              {tr('仅失败')}
            </button>
          </div>
        }
      >
        {logs.length === 0 && <p className="empty">{tr('暂时没有记录。')}</p>}
        <ul className="set-list set-log">
          {logs.map((entry) => (
            <li key={entry.id} className={`set-log-${entry.level === 'error' ? 'error' : entry.level === 'success' ? 'success' : 'info'}`}>
              <span className="set-muted">{formatTime(entry.time)}</span>
              <span>
                {lineText(entry.message)}
              </span>
              {entry.libraryId && <span className="set-muted">{libraryById(snapshot, entry.libraryId)?.name ?? ''}</span>}
            </li>
          ))}
        </ul>
      </Section>
    </SubPage>
  );
}
