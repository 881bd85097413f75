// One library: its state, its backup or synchronisation, and its files.
import {Fragment, useEffect, useId, useLayoutEffect, useMemo, useRef, useState} from 'react';
import {brain} from '../bridge.js';
import {errorText, tr} from '../i18n.js';
import {formatSize, formatTime} from '../format.js';
import {useNotices} from '../notices.jsx';
import {navigate} from '../router.js';
import {bumpRefresh, offerSnapshot, requestSnapshot, useRefreshCounter, useSnapshot} from '../snapshot.js';
import {focusKeeper} from '../components/focusKeeper.js';
import {focusLost} from '../components/focusPlace.js';
import {PathText} from '../components/PathText.jsx';
import {useAddLibrary} from './addLibrary.js';
import {FileHistoryDialog} from './FileHistoryDialog.jsx';
import {FilePreviewDialog} from './FilePreviewDialog.jsx';
import {FolderManagementDialog} from './FolderManagementDialog.jsx';
import {libraryShown} from './libraryCreation.js';
import {LibrarySettingsDialog} from './LibrarySettingsDialog.jsx';
import {
  categoryText,
  conflictCount,
  isBackupMode,
  isLocalOnly,
  isTestLibrary,
  isWaiting,
  joinPath,
  libraries,
  libraryById,
  libraryError,
  libraryStatusText,
  profileById,
  scheduleText,
} from './model.js';
import {TextPromptDialog} from './TextPromptDialog.jsx';
import {Crumbs, ErrorLine, SearchField, SubPage, useAction, useNewest} from './ui.jsx';

export const LOCATIONS = Object.freeze({
  'local-only': '仅本机',
  local: '本地',
  'backed-up': '与上次备份一致',
  'pending-backup': '本地 · 待备份',
  'remote-only': '仅云端',
  both: '本地与云端',
});

const TASK_STATUSES = Object.freeze({
  idle: '空闲',
  running: '进行中',
  retrying: '等待重试',
  complete: '已完成',
  error: '未完成',
  paused: '已暂停',
});

const collator = new Intl.Collator('zh-CN', {numeric: true});

// The entries of a folder as listed: filtered by the search text, folders first, then by name.
export function listedEntries(entries, query) {
  const needle = String(query ?? '').trim().toLowerCase();
  return entries
    .filter((entry) => !needle || String(entry.name ?? '').toLowerCase().includes(needle))
    .sort((a, b) => {
      const folders = (b.kind === 'directory') - (a.kind === 'directory');
      return folders || collator.compare(String(a.name ?? ''), String(b.name ?? ''));
    });
}

// What a library's synchronise action tells after the answer, as {pending} or {done}; throws
// the failure's text.
export function syncOutcome(library) {
  if (isWaiting(library)) return {pending: tr('正在等待文件稳定，之后会自动继续备份。')};
  const unfinished =
    library.status !== 'idle' || libraryError(library) || !library.lastSync || conflictCount(library) > 0;
  if (unfinished) {
    if (libraryError(library)) throw libraryError(library);
    if (library.status === 'paused') throw '任务已暂停，本地文件保留。可再次点击重试。';
    throw '本轮尚未全部完成，请查看传输记录后重试。';
  }
  if (isBackupMode(library)) {
    return {done: tr('本轮备份已完成并校验，上传 {0} 项。', null, library.counts?.uploaded ?? 0)};
  }
  return {done: tr('本轮同步已完成。')};
}

function locationText(library, entry) {
  if (isLocalOnly(library)) return tr('仅本机');
  return tr(LOCATIONS[entry.location] ?? '本地');
}

function syncButtonLabel(library, profile) {
  if (isTestLibrary(library)) return tr('立即同步');
  if (library.status === 'error' || library.status === 'paused' || library.backupTask?.status === 'error') {
    return tr('重试备份');
  }
  return profile?.kind === 'oss' ? tr('备份到 OSS') : tr('立即备份');
}

function LibraryHeading({library, profile, onSettings, onFolders, action}) {
  const {notify} = useNotices();
  const waiting = isWaiting(library);

  const synchronise = () =>
    action.run(async () => {
      const answer = await brain.sync(library.id);
      offerSnapshot(answer);
      const outcome = syncOutcome(libraryById(answer, library.id) ?? library);
      notify(outcome.pending ?? outcome.done);
      bumpRefresh();
    });

  // The row holds the focus while "立即备份" or "打开目录" is disabled as it works.
  return (
    <div {...focusKeeper} className="set-library-actions">
      <button
        type="button"
        className="btn"
        disabled={action.busy}
        onClick={() => action.run(() => brain.fileAction(library.id, 'open', ''))}
      >
        {tr('打开目录')}
      </button>
      {isTestLibrary(library) && (
        <button type="button" className="btn" onClick={onFolders}>
          {tr('目录管理')}
        </button>
      )}
      <button type="button" className="btn" onClick={onSettings}>
        {tr('设置')}
      </button>
      {isLocalOnly(library) ? (
        <button type="button" className="btn" onClick={() => navigate('agent-access')}>
          {tr('设置 AI 读取范围')}
        </button>
      ) : waiting ? (
        <button type="button" className="btn primary" disabled>
          {tr('等待后自动备份')}
        </button>
      ) : (
        <button type="button" className="btn primary" disabled={action.busy} onClick={synchronise}>
          {syncButtonLabel(library, profile)}
        </button>
      )}
      {isBackupMode(library) && (
        <button
          type="button"
          className="btn"
          onClick={() => navigate('settings', {sub: 'recovery', libraryId: library.id})}
        >
          {tr('找回资料')}
        </button>
      )}
    </div>
  );
}

function LibraryStrip({library, profile, snapshot}) {
  const action = useAction();
  const waitingCount = libraries(snapshot).filter(isWaiting).length;
  const task = library.backupTask ?? {};
  const stopWaiting = () =>
    action.run(async () => {
      offerSnapshot(await brain.cancel());
      await requestSnapshot();
    });
  return (
    <div className="card set-strip">
      <dl className="set-facts">
        <div>
          <dt>{tr('连接')}</dt>
          <dd>{profile ? profile.name : tr('仅本机')}</dd>
        </div>
        <div>
          <dt>{isTestLibrary(library) ? tr('上次同步') : tr('上次备份')}</dt>
          <dd>{formatTime(library.lastSync) || tr('尚未进行')}</dd>
        </div>
        <div>
          <dt>{tr('计划')}</dt>
          <dd>{scheduleText(library)}</dd>
        </div>
        <div>
          <dt>{tr('类别')}</dt>
          <dd>{categoryText(library.category)}</dd>
        </div>
        {!isLocalOnly(library) && (
          <>
            <div>
              <dt>{tr('备份任务')}</dt>
              <dd>{tr(TASK_STATUSES[task.status] ?? '空闲')}</dd>
            </div>
            <div>
              <dt>{tr('下次运行')}</dt>
              <dd>{formatTime(task.nextRunAt) || '—'}</dd>
            </div>
            {task.retryAt && (
              <div>
                <dt>{tr('重试时间')}</dt>
                <dd>{formatTime(task.retryAt)}</dd>
              </div>
            )}
            <div>
              <dt>{tr('上次成功')}</dt>
              <dd>{formatTime(task.lastSuccessAt) || '—'}</dd>
            </div>
          </>
        )}
      </dl>
      {isWaiting(library) && (
        <div className="message warning set-inline">
          <span>{tr('文件仍在修改，稳定后将自动继续，无需重复点击。')}</span>
          <button type="button" className="btn small" disabled={action.busy} onClick={stopWaiting}>
            {waitingCount > 1 ? tr('停止全部等待') : tr('停止等待')}
          </button>
        </div>
      )}
      <ErrorLine error={action.error} />
      {libraryError(library) && <p className="message error">{errorText(libraryError(library))}</p>}
      {conflictCount(library) > 0 && (
        <div className="message warning set-inline">
          <span>{tr('{0} 个文件有冲突，需要选择保留哪个版本。', null, conflictCount(library))}</span>
          <button type="button" className="btn small" onClick={() => navigate('settings', {sub: 'conflicts'})}>
            {tr('查看冲突')}
          </button>
        </div>
      )}
    </div>
  );
}

// What can be done with the chosen entry; drawn under its row, so that Tab from the row reaches
// it next.
function SelectionActions({library, chosen, onOpen, onAction, onDialog}) {
  const test = isTestLibrary(library);
  return (
    <div className="set-selection" role="group" aria-label={chosen.name}>
      <button type="button" className="btn small" onClick={() => onOpen(chosen)}>
        {chosen.kind === 'directory' ? tr('进入目录') : tr('预览')}
      </button>
      {chosen.location !== 'remote-only' && (
        <button type="button" className="btn small" onClick={() => onAction('open', chosen.path)}>
          {tr('本地打开')}
        </button>
      )}
      {test && !chosen.fixed && (
        <button type="button" className="btn small" onClick={() => onDialog({kind: 'rename', entry: chosen})}>
          {tr('重命名 / 移动')}
        </button>
      )}
      {!isLocalOnly(library) && (
        <button type="button" className="btn small" onClick={() => onDialog({kind: 'history', entry: chosen})}>
          {tr('历史版本')}
        </button>
      )}
      {!isLocalOnly(library) && chosen.kind !== 'directory' && chosen.location !== 'local-only' && (
        <button type="button" className="btn small" onClick={() => onDialog({kind: 'verify', path: chosen.path})}>
          {tr('完整校验')}
        </button>
      )}
      {test && chosen.location === 'remote-only' && (
        <button type="button" className="btn small" onClick={() => onAction('download', chosen.path)}>
          {tr('下载')}
        </button>
      )}
      {test && !chosen.fixed && (
        <button type="button" className="btn small danger" onClick={() => onDialog({kind: 'delete', entry: chosen})}>
          {tr('删除')}
        </button>
      )}
    </div>
  );
}

// The entries of a folder, one row each. Each row's name is a radio button of one group, a
// choice every screen reader knows: Tab stops once in the list, the arrow keys choose another
// row, Space chooses the focused one, and Enter opens it (a folder is entered, a file shown);
// a click chooses too, a double click opens. The chosen row's actions follow it.
function FileList({library}) {
  const {notify} = useNotices();
  const refresh = useRefreshCounter();
  const [folder, setFolder] = useState('');
  const [query, setQuery] = useState('');
  const [selected, setSelected] = useState(null);
  const [dialog, setDialog] = useState(null);
  const listing = useNewest((libraryId, path) => brain.listFiles(libraryId, path));
  const action = useAction();
  const answer = listing.value;
  const group = useId();
  const table = useRef(null);
  const up = useRef(null);
  // A folder entered from the list, or left by "上一级": once its entries are drawn, the focus,
  // which went with the row it was on (or with "上一级", disabled at the top), goes to the list
  // again: to the row of the folder just left, else the first row, else the way back up.
  const entering = useRef(null);

  useEffect(() => {
    setFolder('');
    setSelected(null);
  }, [library.id]);

  useEffect(() => {
    listing.read(library.id, folder);
  }, [library.id, folder, refresh, listing.read]);

  const entries = useMemo(() => listedEntries(answer?.entries ?? [], query), [answer, query]);
  const chosen = entries.find((entry) => entry.path === selected) ?? null;
  const test = isTestLibrary(library);
  const crumbs = folder ? folder.split('/') : [];

  // Only the newest listing lands: once the folder is entered, the next one is its own.
  useLayoutEffect(() => {
    if (entering.current === null || entering.current.folder !== folder) return;
    const {left} = entering.current;
    entering.current = null;
    const active = document.activeElement;
    if (!focusLost(active) && !active.disabled) return;
    const radios = Array.from(table.current?.querySelectorAll('input[type="radio"]') ?? []);
    (radios.find((radio) => radio.dataset.path === left) ?? radios[0] ?? up.current)?.focus();
  }, [answer]);

  const enter = (path) => {
    setFolder(path);
    setSelected(null);
    setQuery('');
  };
  const openEntry = (entry) => {
    if (entry.kind !== 'directory') {
      setDialog({kind: 'preview', entry});
      return;
    }
    if (table.current?.contains(document.activeElement)) entering.current = {folder: entry.path, left: null};
    enter(entry.path);
  };
  const fileAction = (...args) =>
    action.run(async () => {
      await brain.fileAction(library.id, ...args);
      bumpRefresh();
    });

  return (
    <section className="card set-files">
      <div className="set-toolbar">
        <button
          ref={up}
          type="button"
          className="btn small"
          disabled={!folder}
          onClick={() => {
            const parent = crumbs.slice(0, -1).join('/');
            if (document.activeElement === up.current) entering.current = {folder: parent, left: folder};
            enter(parent);
          }}
          aria-label={tr('上一级')}
        >
          ‹
        </button>
        <Crumbs root={library.name} crumbs={crumbs} onEnter={enter} />
        <SearchField value={query} placeholder={tr('搜索当前文件夹')} onChange={setQuery} />
        {test && (
          <button type="button" className="btn small" onClick={() => setDialog({kind: 'mkdir'})}>
            {tr('新建文件夹')}
          </button>
        )}
        {!isLocalOnly(library) && (
          <button type="button" className="btn small" onClick={() => setDialog({kind: 'verify', path: null})}>
            {tr('完整回读校验')}
          </button>
        )}
      </div>
      <ErrorLine error={listing.error} />
      <ErrorLine error={action.error} />
      {/* The rows hold the focus while the row it was on goes (its file deleted or renamed): the
          row now in its place takes it. */}
      <div {...focusKeeper} className="set-file-rows">
        <table className="set-table" ref={table}>
          <thead>
            <tr>
              <th>{tr('名称')}</th>
              <th>{isLocalOnly(library) ? tr('位置') : tr('备份状态')}</th>
              <th>{tr('大小')}</th>
              <th>{tr('修改时间')}</th>
            </tr>
          </thead>
          <tbody>
            {entries.map((entry) => (
              <Fragment key={entry.path}>
                <tr
                  className={entry === chosen ? 'is-selected' : ''}
                  onClick={() => setSelected(entry.path)}
                  onDoubleClick={() => openEntry(entry)}
                >
                  <td>
                    <label className="set-pick">
                      <input
                        type="radio"
                        name={group}
                        data-path={entry.path}
                        checked={entry === chosen}
                        onChange={() => setSelected(entry.path)}
                        onKeyDown={(event) => {
                          if (event.key !== 'Enter') return;
                          event.preventDefault();
                          openEntry(entry);
                        }}
                      />
                      <span className={entry.kind === 'directory' ? 'set-name is-folder' : 'set-name'}>{entry.name}</span>
                    </label>
                    {entry.standard && <span className="badge">{tr('标准目录')}</span>}
                    {entry.custom && <span className="badge">{tr('自定义')}</span>}
                    {entry.kind === 'directory' && entry.sync === false && (
                      <span className="badge amber">{tr('不同步')}</span>
                    )}
                  </td>
                  <td>{locationText(library, entry)}</td>
                  <td>{entry.kind === 'directory' ? '' : formatSize(entry.size)}</td>
                  <td>{formatTime(entry.modifiedAt)}</td>
                </tr>
                {entry === chosen && (
                  <tr className="set-selection-row">
                    <td colSpan={4}>
                      <SelectionActions
                        library={library}
                        chosen={chosen}
                        onOpen={openEntry}
                        onAction={fileAction}
                        onDialog={setDialog}
                      />
                    </td>
                  </tr>
                )}
              </Fragment>
            ))}
          </tbody>
        </table>
      </div>
      {answer && entries.length === 0 && (
        <p className="empty">{query.trim() ? tr('没有符合搜索的文件。') : tr('这个文件夹是空的。')}</p>
      )}
      {dialog?.kind === 'preview' && (
        <FilePreviewDialog
          libraryId={library.id}
          entry={dialog.entry}
          onClose={() => setDialog(null)}
          onOpenLocally={() => fileAction('open', dialog.entry.path)}
        />
      )}
      {dialog?.kind === 'history' && (
        <FileHistoryDialog libraryId={library.id} entry={dialog.entry} onClose={() => setDialog(null)} />
      )}
      {dialog?.kind === 'mkdir' && (
        <TextPromptDialog
          title={tr('新建文件夹')}
          field={{label: tr('文件夹名称'), initial: '', required: true, maxLength: 80}}
          confirmLabel={tr('新建')}
          onConfirm={async (name) => {
            await brain.fileAction(library.id, 'mkdir', joinPath(folder, name.trim()));
            bumpRefresh();
          }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog?.kind === 'rename' && (
        <TextPromptDialog
          title={tr('重命名 / 移动')}
          description={tr('输入在资料库内的新位置（相对路径）。')}
          field={{label: tr('新位置'), initial: dialog.entry.path, required: true}}
          confirmLabel={tr('保存')}
          onConfirm={async (path) => {
            await brain.fileAction(library.id, 'rename', dialog.entry.path, path.trim());
            setSelected(null);
            bumpRefresh();
          }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog?.kind === 'delete' && (
        <TextPromptDialog
          title={tr('确认删除')}
          description={tr('将删除“{0}”。', null, dialog.entry.path)}
          confirmLabel={tr('删除')}
          danger
          onConfirm={async () => {
            await brain.fileAction(library.id, 'delete', dialog.entry.path);
            setSelected(null);
            bumpRefresh();
          }}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog?.kind === 'verify' && (
        <TextPromptDialog
          title={tr('完整回读校验')}
          description={tr('会下载所选范围内已保存的备份进行校验，产生下载流量并使用临时空间。尚未备份的本地修改不会上传。')}
          confirmLabel={tr('开始校验')}
          onConfirm={async () => {
            const result =
              dialog.path === null ? await brain.verify(library.id) : await brain.verify(library.id, dialog.path);
            notify(result?.message ? tr(result.message) : tr('校验已完成。'));
          }}
          onClose={() => setDialog(null)}
        />
      )}
    </section>
  );
}

export function LibraryPage({route}) {
  const {snapshot, error} = useSnapshot();
  const addLibrary = useAddLibrary();
  const [dialog, setDialog] = useState(null);
  const action = useAction();
  const reconnect = useAction();
  const library = libraryById(snapshot, route.libraryId);
  const profile = library ? profileById(snapshot, library.profileId) : null;

  useEffect(() => {
    if (library) libraryShown(library, snapshot);
  }, [library, snapshot]);

  if (!snapshot) {
    return (
      <SubPage title={tr('资料库')}>
        {error ? (
          <div className="empty">
            <strong>{tr('暂时无法连接工作区')}</strong>
            <button
              type="button"
              className="btn"
              disabled={reconnect.busy}
              onClick={() => reconnect.run(requestSnapshot)}
            >
              {tr('重新连接')}
            </button>
            <ErrorLine error={reconnect.error} />
          </div>
        ) : (
          <p className="set-muted">{tr('正在读取…')}</p>
        )}
      </SubPage>
    );
  }
  if (libraries(snapshot).length === 0) {
    return (
      <SubPage title={tr('资料库')}>
        <div className="empty">
          <strong>{tr('让积累有处可寻')}</strong>
          <p>{tr('添加一个保存资料的文件夹，项目笔记、对话和记忆都会放在这里。')}</p>
          <button type="button" className="btn primary" onClick={addLibrary}>
            {tr('添加第一个资料库')}
          </button>
        </div>
      </SubPage>
    );
  }
  if (!library) {
    return (
      <SubPage title={tr('资料库')}>
        <p className="empty">{tr('这个资料库已不存在，请回到设置查看资料库列表。')}</p>
      </SubPage>
    );
  }

  return (
    <SubPage
      title={
        <>
          {library.name}{' '}
          <span className={`badge set-status is-${isWaiting(library) ? 'waiting' : library.status}`}>
            {libraryStatusText(library)}
          </span>
        </>
      }
      subtitle={<PathText path={library.localPath} />}
    >
      <LibraryHeading
        library={library}
        profile={profile}
        action={action}
        onSettings={() => setDialog('settings')}
        onFolders={() => setDialog('folders')}
      />
      <ErrorLine error={action.error} />
      <LibraryStrip library={library} profile={profile} snapshot={snapshot} />
      <FileList library={library} />
      {dialog === 'settings' && <LibrarySettingsDialog library={library} onClose={() => setDialog(null)} />}
      {dialog === 'folders' && <FolderManagementDialog library={library} onClose={() => setDialog(null)} />}
    </SubPage>
  );
}
