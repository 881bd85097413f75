// The record editor: a new record or an existing one, with its revisions.
import {useEffect, useMemo, useState} from 'react';
import {brain} from '../bridge.js';
import {errorText, tr} from '../i18n.js';
import {formatTime} from '../format.js';
import {Dialog} from '../components/Dialog.jsx';
import {useNotices} from '../notices.jsx';
import {bumpRefresh, useSnapshot, useWorkspaceState} from '../snapshot.js';
import {ownLibraries, RECORD_KINDS, RECORD_STATUSES} from './labels.js';

const EDIT_KINDS = ['note', 'knowledge', 'decision', 'conversation'];
const EDIT_STATUSES = ['draft', 'confirmed', 'superseded', 'archived'];
const ACTIVITY_STATUSES = ['recorded', 'archived'];

function defaultLibrary(libraries, record) {
  if (record?.libraryId && libraries.some((library) => library.id === record.libraryId)) return record.libraryId;
  return (libraries.find((library) => library.category === 'brain') ?? libraries[0])?.id ?? '';
}

function datePart(value) {
  if (!value) return '';
  const text = String(value);
  return /^\d{4}-\d{2}-\d{2}/.test(text) ? text.slice(0, 10) : '';
}

function formOf(record, libraryId) {
  return {
    libraryId,
    title: record?.title ?? '',
    project: record?.project ?? '',
    content: record?.content ?? '',
    kind: record?.kind ?? 'note',
    status: record?.status ?? 'draft',
    supersedes: Array.isArray(record?.supersedes) ? record.supersedes : [],
    occurredAt: datePart(record?.occurredAt),
  };
}

function revisionsOf(answer) {
  if (Array.isArray(answer)) return answer;
  return answer?.revisions ?? answer?.history ?? answer?.items ?? [];
}

export function RecordEditor({record = null, onClose, initial = null}) {
  const {snapshot} = useSnapshot();
  const {workspace} = useWorkspaceState();
  const {notify} = useNotices();
  const libraries = ownLibraries(snapshot);
  const editing = Boolean(record?.id);
  const start = useMemo(
    () => formOf(record ?? initial, defaultLibrary(libraries, record ?? initial)),
    [], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const [form, setForm] = useState(start);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState(null);
  const [confirmClose, setConfirmClose] = useState(false);
  const [revisions, setRevisions] = useState(null);
  const [decisions, setDecisions] = useState([]);

  // A snapshot that arrives after opening may give the default library.
  useEffect(() => {
    if (!form.libraryId && libraries.length > 0) {
      setForm((held) => ({...held, libraryId: defaultLibrary(libraries, record)}));
    }
  }, [libraries.length]); // eslint-disable-line react-hooks/exhaustive-deps

  const projectLibrary = (workspace?.brains ?? []).find((library) => library.libraryId === form.libraryId);
  const libraryProjects = projectLibrary?.manifest?.projects ?? [];
  const activity = form.kind === 'activity';
  const changed = JSON.stringify(form) !== JSON.stringify(start);

  useEffect(() => {
    if (form.kind !== 'decision' || !form.libraryId) return undefined;
    let current = true;
    // Without a project the service answers every project's decisions, so content that
    // belongs to no project keeps to its own group here.
    const project = form.project.trim();
    const request = {libraryId: form.libraryId, kind: 'decision', status: 'confirmed', limit: 200};
    if (project) request.project = project;
    brain
      .notebookState(request)
      .then(
        (answer) => {
          if (current) {
            setDecisions(
              (answer?.records ?? []).filter((entry) => entry.id !== record?.id && String(entry.project ?? '') === project),
            );
          }
        },
        () => current && setDecisions([]),
      );
    return () => {
      current = false;
    };
  }, [form.kind, form.libraryId, form.project, record?.id]);

  const set = (name) => (event) => setForm((held) => ({...held, [name]: event.target.value}));

  const close = () => {
    if (changed && !saving) setConfirmClose(true);
    else onClose();
  };

  const showHistory = async () => {
    setError(null);
    try {
      setRevisions(revisionsOf(await brain.noteHistory(record.libraryId, record.id)));
    } catch (failure) {
      setError(failure);
    }
  };

  const load = (revision) =>
    setForm((held) => ({
      ...held,
      title: revision.title ?? held.title,
      content: revision.content ?? held.content,
      project: revision.project ?? held.project,
      kind: revision.kind ?? held.kind,
      supersedes: Array.isArray(revision.supersedes) ? revision.supersedes : [],
      status: (revision.kind ?? held.kind) === 'activity' ? 'recorded' : 'draft',
    }));

  const valid = form.libraryId && form.title.trim() !== '' && form.content.trim() !== '';

  const save = async () => {
    if (!valid || saving) return;
    setSaving(true);
    setError(null);
    const note = {libraryId: form.libraryId};
    if (editing) {
      note.id = record.id;
      note.baseRevision = record.revision;
    }
    Object.assign(note, {
      title: form.title.trim(),
      content: form.content,
      project: form.project.trim(),
      kind: form.kind,
      status: form.status,
    });
    if (form.occurredAt) note.occurredAt = form.occurredAt;
    note.supersedes = form.supersedes;
    try {
      await brain.saveNote(note);
      bumpRefresh();
      notify(tr('记录已保存'));
      onClose();
    } catch (failure) {
      setError(failure);
      setSaving(false);
    }
  };

  const kinds = activity ? ['activity'] : EDIT_KINDS;
  const statuses = activity ? ACTIVITY_STATUSES : EDIT_STATUSES;

  return (
    <Dialog
      title={editing ? tr('编辑记录') : tr('记一条')}
      onClose={close}
      size="wide"
      footer={
        libraries.length > 0 && (
          <>
            {editing && (
              <button type="button" className="btn" onClick={showHistory}>
                {tr('查看版本')}
              </button>
            )}
            <span className="grow" />
            <button type="button" className="btn" onClick={close}>
              {tr('取消')}
            </button>
            <button type="button" className="btn primary" disabled={!valid || saving} onClick={save}>
              {tr('保存记录')}
            </button>
          </>
        )
      }
    >
      {libraries.length === 0 ? (
        <div className="empty">
          <strong>{tr('先添加本地资料库')}</strong>
        </div>
      ) : (
        <div className="stack record-form">
          <label className="field">
            <span>{tr('标题')}</span>
            <input type="text" maxLength={200} value={form.title} onChange={set('title')} />
          </label>
          <div className="two">
            <label className="field">
              <span>{tr('资料库')}</span>
              <select value={form.libraryId} disabled={editing} onChange={set('libraryId')}>
                {libraries.map((library) => (
                  <option key={library.id} value={library.id}>
                    {library.name}
                  </option>
                ))}
              </select>
            </label>
            <label className="field">
              <span>{tr('项目', 'Project')}</span>
              {projectLibrary ? (
                <select value={form.project} onChange={set('project')}>
                  <option value="">{tr('全局资料')}</option>
                  {libraryProjects.map((project) => (
                    <option key={project.id} value={project.id}>
                      {project.name}
                    </option>
                  ))}
                </select>
              ) : (
                <input type="text" maxLength={100} value={form.project} onChange={set('project')} />
              )}
            </label>
          </div>
          <label className="field">
            <span>{tr('内容（Markdown）')}</span>
            <textarea rows={9} value={form.content} onChange={set('content')} />
          </label>
          <div className="two">
            <label className="field">
              <span>{tr('类型')}</span>
              <select value={form.kind} disabled={activity} onChange={set('kind')}>
                {RECORD_KINDS.filter(([code]) => kinds.includes(code)).map(([code, label]) => (
                  <option key={code} value={code}>
                    {tr(label)}
                  </option>
                ))}
              </select>
            </label>
            <label className="field">
              <span>{tr('状态')}</span>
              <select value={form.status} onChange={set('status')}>
                {RECORD_STATUSES.filter(([code]) => statuses.includes(code) || code === form.status).map(
                  ([code, label]) => (
                    <option key={code} value={code}>
                      {tr(label)}
                    </option>
                  ),
                )}
              </select>
            </label>
          </div>
          <div className="two">
            {form.kind === 'decision' ? (
              <label className="field">
                <span>{tr('替代以前的决定（可选）')}</span>
                <select
                  value={form.supersedes[0] ?? ''}
                  onChange={(event) =>
                    setForm((held) => ({...held, supersedes: event.target.value ? [event.target.value] : []}))
                  }
                >
                  <option value="">{tr('不替代')}</option>
                  {form.supersedes[0] && !decisions.some((decision) => decision.id === form.supersedes[0]) && (
                    <option value={form.supersedes[0]}>{form.supersedes[0]}</option>
                  )}
                  {decisions.map((decision) => (
                    <option key={decision.id} value={decision.id}>
                      {decision.title}
                    </option>
                  ))}
                </select>
              </label>
            ) : (
              <span />
            )}
            <label className="field">
              <span>{tr('事件日期')}</span>
              <input type="date" value={form.occurredAt} onChange={set('occurredAt')} />
            </label>
          </div>
          {revisions && (
            <div className="revisions">
              <h3>{tr('版本')}</h3>
              {revisions.length === 0 && <p className="secondary">{tr('还没有其他版本。')}</p>}
              {revisions.map((revision, index) => (
                <div key={revision.revision ?? index} className="revision row">
                  <span className="mono">{String(revision.revision ?? '').slice(0, 12)}</span>
                  <span>{revision.title}</span>
                  <span className="footnote">{formatTime(revision.savedAt ?? revision.updatedAt)}</span>
                  <button type="button" className="link" onClick={() => load(revision)}>
                    {tr('载入这版内容')}
                  </button>
                </div>
              ))}
            </div>
          )}
          {error && <p className="message error">{errorText(error)}</p>}
        </div>
      )}
      {confirmClose && (
        <div className="confirm-strip message warning">
          <span>{tr('有未保存的修改。')}</span>
          <button type="button" className="btn small" onClick={() => setConfirmClose(false)}>
            {tr('继续编辑')}
          </button>
          <button type="button" className="btn small danger" onClick={onClose}>
            {tr('放弃修改')}
          </button>
        </div>
      )}
    </Dialog>
  );
}
