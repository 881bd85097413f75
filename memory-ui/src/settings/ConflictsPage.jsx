// Conflicts of every library: for a test library a version to keep, the local content, or
// both; for a backup library the local content continues the backup and the history stays.
import {useCallback, useEffect, useState} from 'react';
import {brain} from '../bridge.js';
import {tr} from '../i18n.js';
import {formatSize, formatTime} from '../format.js';
import {useNotices} from '../notices.jsx';
import {navigate} from '../router.js';
import {bumpRefresh, offerSnapshot, useSnapshot} from '../snapshot.js';
import {isBackupMode, isWaiting, libraries, libraryById, libraryError, conflictCount} from './model.js';
import {TextPromptDialog} from './TextPromptDialog.jsx';
import {ErrorLine, Section, SubPage, useAction, useNewest} from './ui.jsx';

// Which side a conflicting version comes from, as the service codes it.
const VERSION_KINDS = Object.freeze({
  local: '本机版本',
  remote: '远端版本',
  'local-deleted': '本机已删除',
  'remote-deleted': '远端已删除',
});

export function versionKindText(kind) {
  const label = VERSION_KINDS[kind];
  return label ? tr(label) : String(kind ?? '');
}

// What "以本地为准并继续备份" tells, from the snapshot its `resolve` answered.
export function keepLocalOutcome(library) {
  if (!library) return {done: tr('已以本地内容继续备份，远端历史保留')};
  if (isWaiting(library)) return {done: tr('正在等待文件稳定，之后会自动继续备份。')};
  if (library.status !== 'idle' || libraryError(library) || conflictCount(library) > 0) {
    return {failed: libraryError(library) ?? '已重新检查，但备份仍有未完成内容，请查看传输记录。'};
  }
  return {done: tr('已以本地内容继续备份，远端历史保留')};
}

function ConflictItem({library, conflict, onResolved}) {
  const {notify} = useNotices();
  const action = useAction();
  const [confirming, setConfirming] = useState(false);
  const resolve = (choice, text) =>
    action.run(async () => {
      offerSnapshot(await brain.resolve(library.id, conflict.path, choice));
      notify(text);
      await onResolved();
    });

  const keepLocalAndBackUp = async () => {
    const answer = await brain.resolve(library.id, conflict.path, 'local');
    offerSnapshot(answer);
    const outcome = keepLocalOutcome(libraryById(answer, library.id));
    await onResolved();
    if (outcome.failed) throw outcome.failed;
    notify(outcome.done);
  };

  return (
    <li className="item set-conflict">
      <div className="set-item-head">
        <span className="mono set-item-title">{conflict.path}</span>
        <span className="set-muted">{library.name}</span>
        {conflict.localChanged && <span className="badge amber">{tr('本地有修改')}</span>}
      </div>
      {isBackupMode(library) ? (
        <div className="set-actions">
          <button
            type="button"
            className="btn small"
            onClick={() => navigate('settings', {sub: 'recovery', libraryId: library.id})}
          >
            {tr('查看备份历史')}
          </button>
          <button type="button" className="btn small primary" onClick={() => setConfirming(true)}>
            {tr('以本地为准并继续备份')}
          </button>
        </div>
      ) : (
        <>
          <ul className="set-list set-versions">
            {(conflict.versions ?? []).map((version) => (
              <li key={version.revisionId}>
                <span>{formatTime(version.createdAt)}</span>
                <span className="set-muted">{version.deviceId}</span>
                <span className="set-muted">{versionKindText(version.kind)}</span>
                <span className="set-muted">{formatSize(version.size)}</span>
                <button
                  type="button"
                  className="btn small"
                  disabled={action.busy}
                  onClick={() => resolve(version.revisionId, tr('版本选择已保存'))}
                >
                  {tr('使用此版本')}
                </button>
              </li>
            ))}
          </ul>
          <div className="set-actions">
            <button type="button" className="btn small" disabled={action.busy} onClick={() => resolve('local', tr('已采用本地版本'))}>
              {tr('使用本地内容')}
            </button>
            <button type="button" className="btn small" disabled={action.busy} onClick={() => resolve('both', tr('已保留双方内容'))}>
              {tr('保留两份')}
            </button>
          </div>
        </>
      )}
      <ErrorLine error={action.error} />
      {confirming && (
        <TextPromptDialog
          title={tr('以本地为准并继续备份')}
          description={tr('本机的内容会作为新版本继续备份；备份里的历史版本会保留，可在找回资料里查看。')}
          confirmLabel={tr('继续备份')}
          onConfirm={keepLocalAndBackUp}
          onClose={() => setConfirming(false)}
        />
      )}
    </li>
  );
}

export function ConflictsPage() {
  const {snapshot} = useSnapshot();
  const all = libraries(snapshot);
  const ids = all.map((library) => library.id).join('\n');
  const found = useNewest(async (list) => {
    const answers = await Promise.all(list.map((library) => brain.conflicts(library.id)));
    return list.flatMap((library, index) =>
      (answers[index]?.conflicts ?? []).map((conflict) => ({library, conflict})),
    );
  });

  const read = useCallback(() => found.read(all), [ids, found.read]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    read();
  }, [read]);

  const list = found.value ?? [];

  return (
    <SubPage
      title={tr('冲突处理')}
      actions={
        <button type="button" className="btn" disabled={found.loading} onClick={read}>
          {tr('刷新')}
        </button>
      }
    >
      <ErrorLine error={found.error} />
      <Section>
        {found.value && list.length === 0 && <p className="empty">{tr('没有需要处理的冲突。')}</p>}
        <ul className="set-list">
          {list.map(({library, conflict}) => (
            <ConflictItem
              key={`${library.id}:${conflict.path}`}
              library={library}
              conflict={conflict}
              onResolved={async () => {
                bumpRefresh();
                await read();
              }}
            />
          ))}
        </ul>
      </Section>
    </SubPage>
  );
}
