// The top bar: the way home, what needs the user's attention, the lock, and what the service
// is doing right now.
import {useState} from 'react';
import {brain} from '../bridge.js';
import {focusKeeper} from '../components/focusKeeper.js';
import {backupNeedsAttention, waitingLibraries} from '../backup-status.js';
import {statusText, tr} from '../i18n.js';
import {useAppLock} from '../lock/appLock.js';
import {sectionAddress} from '../navigation.js';
import {useNotices} from '../notices.jsx';
import {navigate} from '../router.js';
import {requestSnapshot, useSnapshot} from '../snapshot.js';

function librariesNeedingCare(snapshot) {
  return (snapshot?.libraries ?? []).filter(
    (library) =>
      library.status === 'error' || library.status === 'conflict' || library.backupTask?.status === 'error',
  ).length;
}

export function TopBar() {
  const {snapshot} = useSnapshot();
  const lock = useAppLock();
  const {fail} = useNotices();
  const [busy, setBusy] = useState(false);

  const act = async (work) => {
    setBusy(true);
    try {
      await work();
    } catch (error) {
      fail(error);
    } finally {
      setBusy(false);
    }
  };

  const waiting = waitingLibraries(snapshot);
  const care = librariesNeedingCare(snapshot);
  let activity;
  if (snapshot?.running) {
    activity = (
      <div className="quorl-activity">
        <span className="spinner" aria-hidden="true" />
        <span className="quorl-activity-text">
          {statusText(snapshot.progress?.message ?? '', 'Processing')}
        </span>
        <button type="button" className="btn small" disabled={busy} onClick={() => act(() => brain.cancel())}>
          {tr('暂停')}
        </button>
      </div>
    );
  } else if (waiting.length > 0) {
    activity = (
      <div className="quorl-activity">
        <span>{tr('{0} 个备份等待文件稳定', null, waiting.length)}</span>
        <button
          type="button"
          className="btn small"
          disabled={busy}
          onClick={() =>
            act(async () => {
              await brain.cancel();
              await requestSnapshot();
            })
          }
        >
          {waiting.length > 1 ? tr('停止全部等待') : tr('停止等待')}
        </button>
      </div>
    );
  } else {
    activity = (
      <div className="quorl-activity">
        <span className={care > 0 ? 'status-dot warn' : 'status-dot'} aria-hidden="true" />
        <span>{care > 0 ? tr('{0} 个资料库需要处理', null, care) : tr('本地工作区就绪')}</span>
      </div>
    );
  }

  return (
    <header className="quorl-topbar">
      <a className="quorl-home-link" href={sectionAddress('home')}>
        {tr('返回首页')}
      </a>
      {/* Holds the focus while "锁定" is disabled as it locks, so the lock knows what to give it back to. */}
      <div {...focusKeeper} className="quorl-topbar-actions">
        {backupNeedsAttention(snapshot) && (
          <button type="button" className="btn warn" onClick={() => navigate('settings')}>
            {tr('备份需要处理')}
          </button>
        )}
        {lock.state?.enabled && !lock.state?.locked && (
          <button
            type="button"
            className="btn"
            disabled={busy}
            onClick={() => act(() => brain.lockApp())}
          >
            {tr('锁定')}
          </button>
        )}
        {activity}
      </div>
    </header>
  );
}
