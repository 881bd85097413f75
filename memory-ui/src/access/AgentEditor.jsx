// "自定义权限": what one agent may read and whether it may submit suggestions.
import {useEffect, useState} from 'react';
import {brain} from '../bridge.js';
import {focusKeeper} from '../components/focusKeeper.js';
import {errorText, tr} from '../i18n.js';
import {formatTime} from '../format.js';
import {useNotices} from '../notices.jsx';
import {useWorkspaceState} from '../snapshot.js';
import {ownLibraries} from '../memory/labels.js';
import {defaultProfile, projectAccessOf} from './accessModel.js';

const SCOPES = [
  ['skills', '技能'],
  ['knowledge', '知识'],
  ['memory', '记忆'],
];

function formOf(client) {
  const access = projectAccessOf(client);
  return {
    id: client.id ?? null,
    name: client.name ?? '',
    enabled: Boolean(client.enabled),
    mode: client.mode === 'read' ? 'read' : 'propose',
    projectAccess: access,
    choices: (client.sourceChoices ?? client.choices ?? []).map((choice) => ({
      libraryId: choice.libraryId,
      scopes: [...(choice.scopes ?? [])],
    })),
  };
}

function profileOf(form) {
  const profile = {};
  if (form.id) profile.id = form.id;
  Object.assign(profile, {
    name: form.name.trim(),
    enabled: form.enabled,
    mode: form.mode,
    projectIds: form.projectAccess.mode === 'selected' ? form.projectAccess.projectIds : [],
    projectAccess: form.projectAccess,
    choices: form.choices.filter((choice) => choice.scopes.length > 0),
  });
  return profile;
}

export function AgentEditor({access, snapshot, onAccess}) {
  const {notify} = useNotices();
  const {workspace} = useWorkspaceState();
  const clients = access?.clients ?? [];
  const [form, setForm] = useState(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(null);

  // Follows the service's chosen client until the user starts a new one.
  useEffect(() => {
    if (form && !form.id) return;
    const chosen = clients.find((client) => client.id === (form?.id ?? access?.selectedClientId)) ?? clients[0];
    if (chosen && chosen.id !== form?.id) setForm(formOf(chosen));
  }, [access]); // eslint-disable-line react-hooks/exhaustive-deps

  const libraries = ownLibraries(snapshot);
  const saved = form?.id ? clients.find((client) => client.id === form.id) : null;

  const run = async (work) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (failure) {
      setError(failure);
    } finally {
      setBusy(false);
    }
  };

  const choose = (id) =>
    run(async () => {
      const answer = await brain.selectAgentClient(id);
      onAccess(answer);
      const chosen = (answer?.clients ?? []).find((client) => client.id === id);
      if (chosen) setForm(formOf(chosen));
    });

  const save = () =>
    run(async () => {
      const profile = profileOf(form);
      let answer = await brain.saveAgentClient(profile);
      if (!form.id && form.enabled && answer?.selectedClientId) {
        answer = await brain.saveAgentClient({...profile, id: answer.selectedClientId});
      }
      onAccess(answer);
      const chosen =
        (answer?.clients ?? []).find((client) => client.id === (form.id ?? answer?.selectedClientId)) ?? null;
      if (chosen) setForm(formOf(chosen));
      notify(tr('智能体权限已保存'));
    });

  const revoke = () =>
    run(async () => {
      const answer = await brain.revokeAgentClient(form.id);
      onAccess(answer);
      notify(tr('已撤销该智能体的访问。'));
    });

  const scopeOn = (libraryId, scope) =>
    form.choices.some((choice) => choice.libraryId === libraryId && choice.scopes.includes(scope));
  const toggleScope = (libraryId, scope) =>
    setForm((held) => {
      const others = held.choices.filter((choice) => choice.libraryId !== libraryId);
      const current = held.choices.find((choice) => choice.libraryId === libraryId)?.scopes ?? [];
      const scopes = current.includes(scope) ? current.filter((entry) => entry !== scope) : [...current, scope];
      return {...held, choices: [...others, {libraryId, scopes}]};
    });
  const setAccessPart = (part) => setForm((held) => ({...held, projectAccess: {...held.projectAccess, ...part}}));
  const chosenLibraries = form ? form.choices.filter((choice) => choice.scopes.length > 0).map((choice) => choice.libraryId) : [];
  const projects = (workspace?.brains ?? [])
    .filter((library) => chosenLibraries.includes(library.libraryId))
    .flatMap((library) =>
      (library.manifest?.projects ?? []).map((project) => ({...project, libraryId: library.libraryId, libraryName: library.manifest?.name})),
    );

  return (
    <details className="card access-editor">
      <summary>
        <h2>{tr('自定义权限（高级）')}</h2>
      </summary>
      {/* The editor's body holds the keyboard focus while `busy` disables its controls. Not the
          block itself: this engine leaves out of the Tab order the summary of a block that
          takes the focus only from the page. */}
      <div {...focusKeeper} className="access-editor-body">
        <div className="row">
          <select
            value={form?.id ?? ''}
            disabled={busy || clients.length === 0}
            onChange={(event) => event.target.value && choose(event.target.value)}
            aria-label={tr('智能体')}
          >
            {!form?.id && <option value="">{tr('新的智能体')}</option>}
            {clients.map((client) => (
              <option key={client.id} value={client.id}>
                {client.name}
              </option>
            ))}
          </select>
          <button type="button" className="btn" disabled={busy} onClick={() => setForm(formOf(defaultProfile(snapshot, '')))}>
            {tr('添加智能体')}
          </button>
        </div>
        {form && (
          <div className="stack agent-form">
            <div className="two">
              <label className="field">
                <span>{tr('名称')}</span>
                <input
                  type="text"
                  maxLength={80}
                  value={form.name}
                  onChange={(event) => setForm({...form, name: event.target.value})}
                />
              </label>
              <label className="field">
                <span>{tr('权限')}</span>
                <select value={form.mode} onChange={(event) => setForm({...form, mode: event.target.value})}>
                  <option value="propose">{tr('读取 + 保存')}</option>
                  <option value="read">{tr('只读')}</option>
                </select>
              </label>
            </div>
            <label className="check">
              <input type="checkbox" checked={form.enabled} onChange={(event) => setForm({...form, enabled: event.target.checked})} />
              <span>{tr('启用')}</span>
            </label>
            <div className="scope-table">
              {libraries.map((library) => (
                <div key={library.id} className="row scope-row">
                  <span className="scope-library">{library.name}</span>
                  {SCOPES.map(([scope, label]) => (
                    <label key={scope} className="check">
                      <input type="checkbox" checked={scopeOn(library.id, scope)} onChange={() => toggleScope(library.id, scope)} />
                      <span>{tr(label)}</span>
                    </label>
                  ))}
                </div>
              ))}
            </div>
            <label className="check">
              <input
                type="checkbox"
                checked={form.projectAccess.includeGlobal}
                onChange={(event) => setAccessPart({includeGlobal: event.target.checked})}
              />
              <span>{tr('允许读取全局资料')}</span>
            </label>
            <div className="segmented">
              <button type="button" aria-pressed={form.projectAccess.mode === 'all'} onClick={() => setAccessPart({mode: 'all'})}>
                {tr('全部项目')}
              </button>
              <button
                type="button"
                aria-pressed={form.projectAccess.mode === 'selected'}
                onClick={() => setAccessPart({mode: 'selected'})}
              >
                {tr('仅选择的项目')}
              </button>
            </div>
            {form.projectAccess.mode === 'selected' && (
              <div className="row project-boxes">
                {projects.map((project) => (
                  <label key={`${project.libraryId}:${project.id}`} className="check">
                    <input
                      type="checkbox"
                      checked={form.projectAccess.projectIds.includes(project.id)}
                      onChange={() =>
                        setAccessPart({
                          projectIds: form.projectAccess.projectIds.includes(project.id)
                            ? form.projectAccess.projectIds.filter((id) => id !== project.id)
                            : [...form.projectAccess.projectIds, project.id],
                        })
                      }
                    />
                    <span>
                      {project.name} · {project.libraryName}
                    </span>
                  </label>
                ))}
              </div>
            )}
            <div className="row">
              <button type="button" className="btn primary" disabled={busy || form.name.trim() === ''} onClick={save}>
                {tr('保存权限')}
              </button>
              {form.id && (
                <button type="button" className="btn danger" disabled={busy} onClick={revoke}>
                  {tr('撤销访问')}
                </button>
              )}
            </div>
            {error && <p className="message error">{errorText(error)}</p>}
            {saved && (
              <div className="agent-saved">
                <p className="footnote">
                  {saved.lastSuccess?.at
                    ? `${formatTime(saved.lastSuccess.at)} · ${saved.lastSuccess.tool ?? ''}`
                    : tr('尚未验证客户端调用')}
                </p>
                {(access?.connection?.clients ?? []).map((connection) => (
                  <div key={connection.id} className="connection">
                    <div className="row">
                      <strong>{connection.name}</strong>
                      <span className="grow" />
                      <button
                        type="button"
                        className="btn small"
                        disabled={connection.status !== 'ready' || !saved.enabled}
                        onClick={() =>
                          navigator.clipboard.writeText(connection.configuration ?? '').then(
                            () => notify(tr('配置已复制')),
                            () => setError(tr('复制未成功，请手动复制。')),
                          )
                        }
                      >
                        {tr('复制配置')}
                      </button>
                    </div>
                    <pre className="mono selectable configuration">{connection.configuration}</pre>
                    {connection.note && <p className="footnote">{connection.note}</p>}
                  </div>
                ))}
              </div>
            )}
          </div>
        )}
      </div>
    </details>
  );
}
