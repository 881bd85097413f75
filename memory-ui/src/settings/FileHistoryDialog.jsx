// The versions of one file, and a copy of an older one put beside the library's files.
import {useEffect, useState} from 'react';
import {brain} from '../bridge.js';
import {tr} from '../i18n.js';
import {formatSize, formatTime} from '../format.js';
import {useNotices} from '../notices.jsx';
import {DamagedSetsNote} from './DamagedSetsNote.jsx';
import {Dialog, ErrorLine, useAction} from './ui.jsx';

export function FileHistoryDialog({libraryId, entry, onClose}) {
  const {notify} = useNotices();
  const [versions, setVersions] = useState(null);
  const [damagedSets, setDamagedSets] = useState(0);
  const [restoredTo, setRestoredTo] = useState(null);
  const load = useAction();
  const restore = useAction();
  const isFile = entry.kind !== 'directory';

  useEffect(() => {
    load.run(async () => {
      const answer = await brain.history(libraryId, entry.path);
      setVersions(answer?.versions ?? []);
      setDamagedSets(answer?.damagedSets ?? 0);
    });
  }, [libraryId, entry.path, load.run]);

  const restoreCopy = (version) =>
    restore.run(async () => {
      const answer = await brain.restore(libraryId, entry.path, version.revisionId);
      setRestoredTo(answer?.path ?? '');
      notify(tr('恢复副本已保存，可在版本历史中查看位置'));
    });

  return (
    <Dialog title={tr('版本历史')} onClose={onClose} wide>
      <p className="mono">{entry.path}</p>
      <ErrorLine error={load.error} />
      <DamagedSetsNote count={damagedSets} />
      {versions && versions.length === 0 && <p className="empty">{tr('还没有保存过的版本。')}</p>}
      <ul className="set-list set-versions">
        {(versions ?? []).map((version) => (
          <li key={version.revisionId}>
            <span>{formatTime(version.createdAt)}</span>
            {version.current && <span className="badge teal">{tr('当前')}</span>}
            <span className="set-muted">{version.deviceId}</span>
            <span className="set-muted">{version.deleted ? tr('已删除') : formatSize(version.size)}</span>
            <span className="mono set-muted">{String(version.revisionId ?? '').slice(0, 12)}</span>
            {isFile && !version.deleted && (
              <button
                type="button"
                className="btn small"
                disabled={restore.busy}
                onClick={() => restoreCopy(version)}
              >
                {tr('恢复副本')}
              </button>
            )}
          </li>
        ))}
      </ul>
      <ErrorLine error={restore.error} />
      {restoredTo && (
        <p className="message notice">
          {tr('恢复副本保存在：')}
          <span className="mono">{restoredTo}</span>
        </p>
      )}
    </Dialog>
  );
}
