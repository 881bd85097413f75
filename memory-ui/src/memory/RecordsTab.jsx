// The records tab: search and filter the records, page through them, open one in the editor,
// export a project's handoff.
import {useEffect, useState} from 'react';
import {brain} from '../bridge.js';
import {PickList} from '../components/PickList.jsx';
import {errorText, tr} from '../i18n.js';
import {formatTime} from '../format.js';
import {useLatest} from '../latest.js';
import {useNotices} from '../notices.jsx';
import {useRefreshCounter} from '../snapshot.js';
import {kindLabel, RECORD_KINDS, RECORD_STATUSES, statusLabel} from './labels.js';
import {RecordEditor} from './RecordEditor.jsx';

export const RECORDS_PAGE = 30;
export const RECORDS_DELAY_MS = 180;

// The projects of the answer, once per identifier.
function projectOptions(projects) {
  const seen = new Map();
  for (const project of projects ?? []) {
    const entry = typeof project === 'string' ? {id: project, name: project} : {id: project.id, name: project.name ?? project.id};
    if (!seen.has(entry.id)) seen.set(entry.id, entry);
  }
  return [...seen.values()];
}

export function RecordsTab() {
  const refresh = useRefreshCounter();
  const {notify} = useNotices();
  const [query, setQuery] = useState('');
  const [project, setProject] = useState('');
  const [status, setStatus] = useState('');
  const [kind, setKind] = useState('');
  const [offset, setOffset] = useState(0);
  const [editing, setEditing] = useState(null);
  const [exportError, setExportError] = useState(null);
  const records = useLatest((request) => brain.notebookState(request));
  const run = records.run;

  useEffect(() => {
    const request = {};
    if (query.trim()) request.query = query.trim();
    if (project) request.project = project;
    if (kind) request.kind = kind;
    if (status) request.status = status;
    request.limit = RECORDS_PAGE;
    request.offset = offset;
    const timer = window.setTimeout(() => run(request), RECORDS_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [query, project, status, kind, offset, refresh, run]);

  const answer = records.value;
  const list = answer?.records ?? [];
  const total = Number(answer?.total ?? list.length);
  const projects = projectOptions(answer?.projects);
  const projectName = (id) => projects.find((entry) => entry.id === id)?.name ?? id;
  const filter = (setter) => (value) => {
    setter(value);
    setOffset(0);
  };

  const exportHandoff = async () => {
    setExportError(null);
    try {
      const result = await brain.exportHandoff(project);
      if (result?.path) notify(tr('交接资料已保存：') + result.path);
    } catch (failure) {
      setExportError(failure);
    }
  };

  return (
    <div className="records-tab">
      <div className="row records-filters">
        <input
          type="search"
          placeholder={tr('搜索记录')}
          value={query}
          maxLength={200}
          onChange={(event) => filter(setQuery)(event.target.value)}
        />
        <PickList
          value={project}
          onChange={filter(setProject)}
          label={tr('项目', 'Project')}
          none={tr('全部项目')}
          choices={projects.map((entry) => [entry.id, entry.name])}
        />
        <PickList
          value={status}
          onChange={filter(setStatus)}
          label={tr('状态')}
          none={tr('全部状态')}
          choices={RECORD_STATUSES.map(([code, label]) => [code, tr(label)])}
        />
        <PickList
          value={kind}
          onChange={filter(setKind)}
          label={tr('类型')}
          none={tr('全部类型')}
          choices={RECORD_KINDS.map(([code, label]) => [code, tr(label)])}
        />
        {project && (
          <button type="button" className="btn" onClick={exportHandoff}>
            {tr('导出项目交接')}
          </button>
        )}
      </div>
      {exportError && <p className="message error">{errorText(exportError)}</p>}
      {records.error && <p className="message error">{errorText(records.error)}</p>}
      {list.length === 0 && !records.loading && answer && <div className="empty">{tr('没有符合条件的记录')}</div>}
      <div className="record-list">
        {list.map((record) => (
          <button key={record.id} type="button" className="item record-row" onClick={() => setEditing(record)}>
            <div className="row">
              <span className="badge teal">{kindLabel(record.kind)}</span>
              <span className="badge">{statusLabel(record.status)}</span>
              {record.project && <span className="badge">{projectName(record.project)}</span>}
              <span className="grow" />
              <span className="footnote">{formatTime(record.updatedAt)}</span>
            </div>
            <strong>{record.title}</strong>
            <p className="catalog-excerpt">{String(record.content ?? '').slice(0, 180)}</p>
            {record.source?.client && <p className="footnote">{record.source.client}</p>}
          </button>
        ))}
      </div>
      {total > RECORDS_PAGE && (
        <div className="pager">
          <button
            type="button"
            className="btn small"
            disabled={offset === 0}
            onClick={() => setOffset(Math.max(0, offset - RECORDS_PAGE))}
          >
            {tr('上一页')}
          </button>
          <span>{tr('第 {0}–{1} 条，共 {2} 条', null, offset + 1, Math.min(total, offset + list.length), total)}</span>
          <button
            type="button"
            className="btn small"
            disabled={offset + RECORDS_PAGE >= total}
            onClick={() => setOffset(offset + RECORDS_PAGE)}
          >
            {tr('下一页')}
          </button>
        </div>
      )}
      {editing && <RecordEditor record={editing} onClose={() => setEditing(null)} />}
    </div>
  );
}
