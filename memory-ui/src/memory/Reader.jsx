// The reader: a document of a library, 200 lines at a time, rendered or as numbered source.
import {useCallback, useEffect, useRef, useState} from 'react';
import {brain} from '../bridge.js';
import {errorText, tr} from '../i18n.js';
import {formatDate, formatTime} from '../format.js';
import {Markdown} from '../components/Markdown.jsx';
import {useNotices} from '../notices.jsx';
import {forget, isPinned, noteOpened, togglePinned, usePreferences} from './catalogPreferences.js';
import {backupStateText, categoryLabel, indexStateText, reasonText, statusLabel} from './labels.js';
import {parentOf, resolveDocumentLink} from './paths.js';
import {RecordEditor} from './RecordEditor.jsx';

export const WINDOW_LINES = 200;

function SourceLines({content, startLine}) {
  const lines = String(content ?? '').split('\n');
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  return (
    <ol className="source-lines mono" start={startLine}>
      {lines.map((line, index) => (
        <li key={index}>
          <span>{line === '' ? '\u00a0' : line}</span>
        </li>
      ))}
    </ol>
  );
}

function agentLine(agents) {
  const allowed = (agents ?? []).filter((agent) => agent.allowed);
  if (allowed.length === 0) return tr('尚未授权任何智能体读取此文件');
  return allowed
    .map((agent) => `${agent.name} · ${agent.mode === 'propose' ? tr('可提交建议') : tr('只读')}`)
    .join(tr('、'));
}

function BackToCatalogue({onBack}) {
  return (
    <button type="button" className="link" onClick={onBack}>
      {tr('‹ 返回目录')}
    </button>
  );
}

export function Reader({libraryId, path, revision = null, line = 1, onLocate, onOpenDocument, onBack}) {
  const {notify} = useNotices();
  const preferences = usePreferences();
  const [start, setStart] = useState(Math.max(1, Number(line) || 1));
  const [document, setDocument] = useState(null);
  const [error, setError] = useState(null);
  const [loading, setLoading] = useState(false);
  const [mode, setMode] = useState('read');
  const [jump, setJump] = useState('');
  const [jumpError, setJumpError] = useState(null);
  const [linkError, setLinkError] = useState(null);
  const [editing, setEditing] = useState(null);
  const [editError, setEditError] = useState(null);
  const sequence = useRef(0);
  const firstRead = useRef(true);
  const recorded = useRef(false);

  const read = useCallback(
    async (startLine) => {
      const mine = ++sequence.current;
      setLoading(true);
      const request = {libraryId, path};
      // The revision the document was opened at counts only for the first read.
      if (firstRead.current && revision) request.revision = revision;
      firstRead.current = false;
      request.startLine = startLine;
      request.lineCount = WINDOW_LINES;
      try {
        const answer = await brain.catalogRead(request);
        if (mine !== sequence.current) return;
        setDocument(answer);
        setError(null);
        if (!recorded.current) {
          recorded.current = true;
          noteOpened({...(answer?.item ?? {}), libraryId, path});
        }
      } catch (failure) {
        if (mine === sequence.current) setError(failure);
      } finally {
        if (mine === sequence.current) setLoading(false);
      }
    },
    [libraryId, path, revision],
  );

  useEffect(() => {
    read(start);
  }, [start, read]);

  const item = document?.item ?? {libraryId, path};
  const total = Number(document?.totalLines ?? 0);
  const first = Number(document?.startLine ?? start);
  const last = Number(document?.endLine ?? first);

  const goTo = (target) => {
    setLinkError(null);
    if (target === start) read(target);
    else setStart(target);
  };

  const jumpTo = (event) => {
    event.preventDefault();
    const target = Number(jump);
    if (!Number.isInteger(target) || target < 1 || target > total) {
      setJumpError(tr('请输入 1 到 {0} 之间的行号。', null, total));
      return;
    }
    setJumpError(null);
    goTo(target);
  };

  const followLink = (address) => {
    const target = resolveDocumentLink(path, address);
    if (!target) {
      setLinkError(tr('此链接无法在资料库内打开，请在原文件中核对。'));
      return;
    }
    setLinkError(null);
    if (target.path === path) goTo(target.line);
    else onOpenDocument({libraryId, path: target.path, line: target.line});
  };

  const openOriginal = async () => {
    try {
      await brain.fileAction(libraryId, 'open', path);
    } catch (failure) {
      setLinkError(errorText(failure));
    }
  };

  const editRecord = async () => {
    setEditError(null);
    try {
      const answer = await brain.notebookState({libraryId, query: item.title ?? '', limit: 200});
      const record = (answer?.records ?? []).find((entry) => entry.id === item.recordId);
      if (!record) throw '记录已变化，请刷新后重试。';
      setEditing(record);
    } catch (failure) {
      setEditError(failure);
    }
  };

  const pinned = isPinned(preferences, item);
  const status = document?.status ?? {};

  if (error && !document) {
    return (
      <div className="reader">
        <div className="reader-head row">
          <BackToCatalogue onBack={onBack} />
        </div>
        <div className="empty">
          <strong>{errorText(error)}</strong>
          {tr('请返回目录检查来源，或刷新重试；此操作未修改原文件。')}
          <div className="row center">
            <button type="button" className="btn" onClick={() => read(start)}>
              {tr('重试读取')}
            </button>
            <button type="button" className="btn" onClick={() => onLocate(parentOf(path))}>
              {tr('定位目录')}
            </button>
            <button
              type="button"
              className="btn"
              onClick={() => {
                forget({libraryId, path});
                notify(tr('已从最近和置顶中移除'));
              }}
            >
              {tr('从最近和置顶中移除')}
            </button>
          </div>
        </div>
      </div>
    );
  }

  return (
    <article className="reader">
      <div className="reader-head row">
        <BackToCatalogue onBack={onBack} />
        {item.category && <span className="badge teal">{categoryLabel(item.category)}</span>}
        {item.recordStatus && <span className="badge">{statusLabel(item.recordStatus)}</span>}
      </div>
      <h2 className="reader-title selectable">{item.title ?? path}</h2>
      <p className="footnote selectable">
        {item.libraryName ? `${item.libraryName} · ` : ''}
        {item.path ?? path}
      </p>
      <div className="row reader-meta footnote">
        <span>
          {tr('记录日期：')}
          {item.recordedAt ? formatDate(item.recordedAt) : tr('未记录')}
        </span>
        <span>
          {tr('文件修改：')}
          {formatTime(item.modifiedAt)}
        </span>
      </div>
      <div className="row reader-actions">
        <div className="segmented">
          <button type="button" aria-pressed={mode === 'read'} onClick={() => setMode('read')}>
            {tr('阅读')}
          </button>
          <button type="button" aria-pressed={mode === 'source'} onClick={() => setMode('source')}>
            {tr('原文与行号')}
          </button>
        </div>
        <button type="button" className="btn" onClick={() => togglePinned(item)}>
          {pinned ? tr('取消置顶') : tr('置顶')}
        </button>
        <button type="button" className="btn" onClick={() => onLocate(parentOf(path))}>
          {tr('定位目录')}
        </button>
        <button type="button" className="btn" onClick={openOriginal}>
          {tr('打开原文件')}
        </button>
        {item.recordId && (
          <button type="button" className="btn" onClick={editRecord}>
            {tr('编辑记录')}
          </button>
        )}
      </div>
      {editError && <p className="message error">{errorText(editError)}</p>}
      {linkError && <p className="message warning">{linkError}</p>}
      {error && <p className="message error">{errorText(error)}</p>}

      <div className="reader-body">
        {mode === 'read' ? (
          <Markdown source={document?.content ?? ''} onLink={followLink} frontMatter={first === 1} />
        ) : (
          <SourceLines content={document?.content ?? ''} startLine={first} />
        )}
      </div>

      <div className="reader-foot row">
        <span className="footnote">
          {loading
            ? tr('更新中…')
            : tr('第 {0}–{1} 行，共 {2} 行', null, first, Math.max(first, last), total)}
        </span>
        {/* The page checks the range itself and says so beside the field; the engine's own check
            of min and max would stop the form before it. */}
        <form className="row reader-jump" noValidate onSubmit={jumpTo}>
          <input
            type="number"
            min={1}
            max={Math.max(1, total)}
            value={jump}
            className="jump"
            aria-label={tr('跳到行')}
            aria-invalid={jumpError !== null}
            onChange={(event) => {
              setJump(event.target.value);
              setJumpError(null);
            }}
          />
          <button type="submit" className="btn small" disabled={total < 1}>
            {tr('跳到行')}
          </button>
          {jumpError && (
            <span className="message error" role="alert">
              {jumpError}
            </span>
          )}
        </form>
        <span className="grow" />
        <button
          type="button"
          className="btn small"
          disabled={loading || first <= 1}
          onClick={() => goTo(Math.max(1, first - WINDOW_LINES))}
        >
          {tr('上一段')}
        </button>
        <button
          type="button"
          className="btn small"
          disabled={loading || document?.nextLine === undefined || document?.nextLine === null}
          onClick={() => goTo(Number(document.nextLine))}
        >
          {tr('下一段')}
        </button>
      </div>

      <div className="card reader-status">
        <div className="detail">
          <span>{tr('检索')}</span>
          <span>
            {indexStateText(status.search)}
            {status.searchReason ? ` · ${reasonText(status.searchReason) || status.searchReason}` : ''}
          </span>
        </div>
        <div className="detail">
          <span>{tr('智能体读取')}</span>
          <span>{agentLine(status.agents)}</span>
        </div>
        <div className="detail">
          <span>{tr('备份')}</span>
          <span>
            {backupStateText(status.backup ?? 'unknown')}
            {status.lastBackupAt ? ` · ${formatTime(status.lastBackupAt)}` : ''}
          </span>
        </div>
      </div>

      {editing && <RecordEditor record={editing} onClose={() => setEditing(null)} />}
    </article>
  );
}
