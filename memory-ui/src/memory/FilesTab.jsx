// The files tab: the catalogue by type (searchable, by category) and by folder (a tree of the
// sources and the current folder's entries), and the reader.
import {useCallback, useEffect, useMemo, useRef, useState} from 'react';
import {brain} from '../bridge.js';
import {errorText, tr} from '../i18n.js';
import {formatSize, formatTime} from '../format.js';
import {useLatest} from '../latest.js';
import {navigate} from '../router.js';
import {useRefreshCounter, useSnapshot, useWorkspaceState} from '../snapshot.js';
import {projectNameOf} from '../projects/projectModel.js';
import {readLocation, usePreferences, writeLocation} from './catalogPreferences.js';
import {FolderTree, PAGE_ENTRIES} from './FolderTree.jsx';
import {CATEGORIES, categoryLabel, indexStateText, ownLibraries, reasonText, statusLabel} from './labels.js';
import {Reader} from './Reader.jsx';

export const LIST_PAGE = 30;
export const QUERY_DELAY_MS = 250;
export const FILES_REFRESH_MS = 30000;

// Asks again whenever the window gains focus and every 30 seconds.
function usePeriodicTick() {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    const bump = () => setTick((value) => value + 1);
    const timer = window.setInterval(bump, FILES_REFRESH_MS);
    window.addEventListener('focus', bump);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener('focus', bump);
    };
  }, []);
  return tick;
}

function defaultLibrary(location, sources, snapshot) {
  if (location?.libraryId) return location.libraryId;
  const source = (sources ?? []).find((entry) => entry.available !== false && !entry.isTest);
  if (source) return source.libraryId;
  return ownLibraries(snapshot)[0]?.id ?? '';
}

function Notices({lists}) {
  const seen = [];
  for (const list of lists) for (const warning of list ?? []) if (!seen.includes(String(warning))) seen.push(String(warning));
  if (seen.length === 0) return null;
  return (
    <details className="message warning read-notices">
      <summary>{tr('部分资料的读取提示')}</summary>
      <ul>
        {seen.map((warning) => (
          <li key={warning}>{warning}</li>
        ))}
      </ul>
    </details>
  );
}

function ItemRow({item, onOpen, workspace}) {
  return (
    <button type="button" className="catalog-item item" onClick={() => onOpen(item)}>
      <div className="row">
        {item.category && <span className="badge teal">{categoryLabel(item.category)}</span>}
        {item.project && <span className="badge">{projectNameOf(workspace, item.libraryId, item.project)}</span>}
        {item.recordStatus && <span className="badge">{statusLabel(item.recordStatus)}</span>}
        <span className="grow" />
        <span className="footnote">{formatTime(item.modifiedAt)}</span>
      </div>
      <strong className="catalog-title">{item.title}</strong>
      {item.excerpt && <p className="catalog-excerpt">{item.excerpt}</p>}
      <p className="footnote">
        {item.libraryName} · {item.path}
      </p>
    </button>
  );
}

function Shortcuts({onOpen}) {
  const {recent, pinned} = usePreferences();
  if (recent.length === 0 && pinned.length === 0) return null;
  const list = (title, entries) =>
    entries.length > 0 && (
      <div className="shortcut-list">
        <h3>{title}</h3>
        <div className="chips">
          {entries.slice(0, 8).map((entry) => (
            <button key={`${entry.libraryId}:${entry.path}`} type="button" className="chip" onClick={() => onOpen(entry)}>
              {entry.title}
            </button>
          ))}
        </div>
      </div>
    );
  return (
    <div className="shortcuts">
      {list(tr('置顶'), pinned)}
      {list(tr('最近打开'), recent)}
    </div>
  );
}

export function FilesTab({route}) {
  const {snapshot} = useSnapshot();
  const {workspace} = useWorkspaceState();
  const refresh = useRefreshCounter();
  const tick = usePeriodicTick();
  const stored = useMemo(readLocation, []);
  const [view, setView] = useState(() => (route.libraryId !== undefined ? 'directory' : (stored?.view ?? 'category')));
  const [category, setCategory] = useState(() => stored?.category ?? '');
  const [libraryId, setLibraryId] = useState(() => route.libraryId ?? stored?.libraryId ?? '');
  const [path, setPath] = useState(() => route.path ?? stored?.path ?? '');
  const [query, setQuery] = useState('');
  const [offset, setOffset] = useState(0);
  const [folderOffset, setFolderOffset] = useState(0);
  const [includeTests, setIncludeTests] = useState(false);
  const [showHidden, setShowHidden] = useState(false);
  const [actionError, setActionError] = useState(null);

  // Another screen asked for a place in the catalogue.
  const routed = useRef(route);
  useEffect(() => {
    if (routed.current === route) return;
    routed.current = route;
    if (route.libraryId !== undefined) {
      setView('directory');
      setLibraryId(route.libraryId);
      setPath(route.path ?? '');
      setFolderOffset(0);
    }
  }, [route]);

  useEffect(() => writeLocation({libraryId, path, view, category}), [libraryId, path, view, category]);

  const list = useLatest((request) => brain.catalogList(request));
  const runList = list.run;
  const sort = query.trim() !== '' ? 'relevance' : 'modified';
  useEffect(() => {
    const request = {query: query.trim()};
    if (category) request.category = category;
    Object.assign(request, {sort, offset, limit: LIST_PAGE, includeTests});
    if (query.trim() === '') {
      runList(request);
      return undefined;
    }
    const timer = window.setTimeout(() => runList(request), QUERY_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [query, category, sort, offset, includeTests, refresh, tick, runList]);

  const sources = list.value?.sources ?? [];
  const visibleSources = sources.filter((source) => includeTests || !source.isTest);
  const currentLibrary = libraryId || defaultLibrary(null, sources, snapshot);

  const folder = useLatest((request) => brain.catalogDirectory(request));
  const runFolder = folder.run;
  useEffect(() => {
    if (view !== 'directory' || !currentLibrary) return;
    runFolder({libraryId: currentLibrary, path, showHidden, offset: folderOffset, limit: PAGE_ENTRIES});
  }, [view, currentLibrary, path, showHidden, folderOffset, refresh, tick, runFolder]);

  const reading = route.reading ?? null;
  const openDocument = useCallback(
    (item) =>
      navigate('memory', {
        tab: 'files',
        reading: {libraryId: item.libraryId, path: item.path, revision: item.revision ?? null, line: item.line ?? 1},
      }),
    [],
  );
  const openFolder = (nextLibrary, nextPath) => {
    setView('directory');
    setLibraryId(nextLibrary);
    setPath(nextPath);
    setFolderOffset(0);
  };
  const locate = (nextLibrary) => (folderPath) => {
    openFolder(nextLibrary, folderPath);
    navigate('memory', {tab: 'files', libraryId: nextLibrary, path: folderPath});
  };

  if (reading) {
    return (
      <Reader
        key={`${reading.libraryId}:${reading.path}:${reading.line ?? 1}`}
        libraryId={reading.libraryId}
        path={reading.path}
        revision={reading.revision}
        line={reading.line}
        onBack={() => window.history.back()}
        onLocate={locate(reading.libraryId)}
        onOpenDocument={openDocument}
      />
    );
  }

  const counts = list.value?.counts ?? {};
  const total = Number(list.value?.total ?? 0);
  // `total` counts the chosen category only; the counts per category add up to every one.
  const everything =
    category === '' ? total : Object.values(counts).reduce((sum, count) => sum + (Number(count) || 0), 0);
  const hasTests = sources.some((source) => source.isTest);
  const filtered = query.trim() !== '' || category !== '';

  const viewSwitch = (leading = null) => (
    <div className="row files-toolbar">
      {leading}
      <span className="grow" />
      <button
        type="button"
        className="btn"
        onClick={() => {
          setView(view === 'category' ? 'directory' : 'category');
          if (!libraryId) setLibraryId(currentLibrary);
        }}
      >
        {view === 'category' ? tr('按文件夹浏览') : tr('按类型浏览')}
      </button>
      {hasTests && (
        <label className="check">
          <input type="checkbox" checked={includeTests} onChange={(event) => setIncludeTests(event.target.checked)} />
          <span>{tr('显示测试资料库')}</span>
        </label>
      )}
      {view === 'directory' && (
        <label className="check">
          <input type="checkbox" checked={showHidden} onChange={(event) => setShowHidden(event.target.checked)} />
          <span>{tr('显示隐藏和系统项目')}</span>
        </label>
      )}
    </div>
  );

  if (view === 'category') {
    const items = list.value?.items ?? [];
    return (
      <div className="files-tab">
        {viewSwitch(
        <div className="chips category-chips">
          <button
            type="button"
            className="chip"
            aria-pressed={category === ''}
            onClick={() => {
              setCategory('');
              setOffset(0);
            }}
          >
            {tr('全部')} {everything}
          </button>
          {CATEGORIES.filter(([code]) => Number(counts[code] ?? 0) > 0 || category === code).map(([code, label]) => (
            <button
              key={code}
              type="button"
              className="chip"
              aria-pressed={category === code}
              onClick={() => {
                setCategory(code);
                setOffset(0);
              }}
            >
              {tr(label)} {Number(counts[code] ?? 0)}
            </button>
          ))}
        </div>,
        )}
        <div className="row files-heading">
          <h2>{category ? categoryLabel(category) : tr('全部资料')}</h2>
          <span className="footnote">{list.loading ? tr('更新中…') : tr('{0} 篇', null, total)}</span>
          <span className="grow" />
          <input
            type="search"
            maxLength={200}
            placeholder={tr('搜索标题和正文')}
            value={query}
            onChange={(event) => {
              setQuery(event.target.value);
              setOffset(0);
            }}
          />
        </div>
        {list.error && <p className="message error">{errorText(list.error)}</p>}
        {!filtered && offset === 0 && <Shortcuts onOpen={openDocument} />}
        {items.length === 0 && !list.loading && list.value && (
          <div className="empty">
            {filtered ? (
              <>
                <strong>{tr('没有符合条件的资料')}</strong>
                <button
                  type="button"
                  className="btn"
                  onClick={() => {
                    setQuery('');
                    setCategory('');
                    setOffset(0);
                  }}
                >
                  {tr('清除筛选')}
                </button>
              </>
            ) : (
              <>
                <strong>{tr('还没有资料')}</strong>
                <button type="button" className="btn" onClick={() => navigate('settings')}>
                  {tr('去导入')}
                </button>
              </>
            )}
          </div>
        )}
        <div className="catalog-list">
          {items.map((item) => (
            <ItemRow key={`${item.libraryId}:${item.path}`} item={item} onOpen={openDocument} workspace={workspace} />
          ))}
        </div>
        {total > LIST_PAGE && (
          <div className="pager">
            <button type="button" className="btn small" disabled={offset === 0} onClick={() => setOffset(Math.max(0, offset - LIST_PAGE))}>
              {tr('上一页')}
            </button>
            <span>{Math.floor(offset / LIST_PAGE) + 1}</span>
            <button
              type="button"
              className="btn small"
              disabled={offset + LIST_PAGE >= total}
              onClick={() => setOffset(offset + LIST_PAGE)}
            >
              {tr('下一页')}
            </button>
          </div>
        )}
        <Notices lists={[list.value?.warnings]} />
      </div>
    );
  }

  const source = sources.find((entry) => entry.libraryId === currentLibrary);
  const crumbs = path.split('/').filter(Boolean);
  const entries = folder.value?.entries ?? [];
  const openEntry = async (entry) => {
    if (entry.kind === 'directory' && !entry.reason) {
      setPath(entry.path);
      setFolderOffset(0);
    } else if (entry.kind === 'file' && (!entry.reason || entry.reason === 'outside-index')) {
      openDocument({libraryId: currentLibrary, path: entry.path, title: entry.name});
    }
  };
  const openLocally = async (entry) => {
    setActionError(null);
    try {
      await brain.fileAction(currentLibrary, 'open', entry.path);
    } catch (failure) {
      setActionError(failure);
    }
  };

  return (
    <div className="files-tab">
      {viewSwitch()}
      <div className="folder-view">
        <FolderTree
          sources={visibleSources}
          showHidden={showHidden}
          current={{libraryId: currentLibrary, path}}
          onOpen={openFolder}
        />
        <div className="folder-pane">
          <div className="breadcrumbs row">
            <button type="button" className="link" onClick={() => openFolder(currentLibrary, '')}>
              {source?.name ?? tr('资料库')}
            </button>
            {crumbs.map((crumb, index) => (
              <span key={index} className="row">
                <span className="secondary">/</span>
                <button type="button" className="link" onClick={() => openFolder(currentLibrary, crumbs.slice(0, index + 1).join('/'))}>
                  {crumb}
                </button>
              </span>
            ))}
          </div>
          {folder.error && <p className="message error">{errorText(folder.error)}</p>}
          {actionError && <p className="message error">{errorText(actionError)}</p>}
          {entries.length === 0 && !folder.loading && folder.value && <p className="secondary">{tr('此文件夹是空的。')}</p>}
          <ul className="entry-list">
            {entries.map((entry) => {
              const enterable =
                (entry.kind === 'directory' && !entry.reason) ||
                (entry.kind === 'file' && (!entry.reason || entry.reason === 'outside-index'));
              return (
                <li key={entry.path} className="entry row">
                  <button type="button" className="entry-name link" disabled={!enterable} onClick={() => openEntry(entry)}>
                    {entry.kind === 'directory' ? '▸ ' : ''}
                    {entry.name}
                  </button>
                  <span className="footnote">
                    {entry.kind === 'directory'
                      ? tr('可展开浏览')
                      : `${formatSize(entry.size)} · ${formatTime(entry.modifiedAt)}`}
                  </span>
                  <span className="grow" />
                  {entry.indexState && <span className="badge">{indexStateText(entry.indexState)}</span>}
                  {entry.reason && <span className="footnote entry-reason">{reasonText(entry.reason)}</span>}
                  {entry.reason === 'ledger' && (
                    <button type="button" className="btn small" onClick={() => openLocally(entry)}>
                      {tr('打开专用台账')}
                    </button>
                  )}
                  {(entry.reason === 'unsupported' || entry.reason === 'too-large') && (
                    <button type="button" className="btn small" onClick={() => openLocally(entry)}>
                      {tr('本机打开')}
                    </button>
                  )}
                </li>
              );
            })}
          </ul>
          {(folderOffset > 0 || folder.value?.nextOffset !== undefined) && (
            <div className="pager">
              <button
                type="button"
                className="btn small"
                disabled={folderOffset === 0}
                onClick={() => setFolderOffset(Math.max(0, folderOffset - PAGE_ENTRIES))}
              >
                {tr('上一页')}
              </button>
              <span>{tr('{0} 项', null, Number(folder.value?.total ?? entries.length))}</span>
              <button
                type="button"
                className="btn small"
                disabled={folder.value?.nextOffset === undefined || folder.value?.nextOffset === null}
                onClick={() => setFolderOffset(Number(folder.value.nextOffset))}
              >
                {tr('下一页')}
              </button>
            </div>
          )}
        </div>
      </div>
      <Notices lists={[list.value?.warnings, folder.value?.warnings]} />
    </div>
  );
}
