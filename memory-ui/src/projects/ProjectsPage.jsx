// The projects page: choose a project and an environment, connect an AI client to it, see the
// grant, launch the connected client, and the project's latest confirmed records.
import {useCallback, useEffect, useMemo, useState} from 'react';
import {brain, command} from '../bridge.js';
import {errorText, tr, useLanguage} from '../i18n.js';
import {focusKeeper} from '../components/focusKeeper.js';
import {formatTime} from '../format.js';
import {useLatest} from '../latest.js';
import {leaveFor} from '../navigation.js';
import {useNotices} from '../notices.jsx';
import {historyFlag, navigate, setHistoryFlag} from '../router.js';
import {readStored, writeStored} from '../storage.js';
import {bumpRefresh, useRefreshCounter, useWorkspaceState} from '../snapshot.js';
import {RecordEditor} from '../memory/RecordEditor.jsx';
import {MyProjects, ProjectLibrarySection} from '../settings/ProjectLibrary.jsx';
import {useClientState} from './clientState.js';
import {
  activeProjects,
  CLIENTS,
  conditions,
  CURRENT_PROJECT_KEY,
  ENVIRONMENT_APPLIED_FLAG,
  ENVIRONMENT_KEY_PREFIX,
  selectionKey,
} from './projectModel.js';

const CONDITIONS_MISSING = '请检查此环境的授权和启动条件。';

function permissionText(grant) {
  if (!grant) return tr('待核对');
  if (!grant.enabled) return tr('未授权');
  return grant.mode === 'propose' ? tr('读取并提交记忆建议') : tr('只读');
}

function useStoredEnvironment(project, environments) {
  const [version, setVersion] = useState(0);
  const stored = project ? readStored(ENVIRONMENT_KEY_PREFIX + project.key) : null;
  const environment = (environments ?? []).find((entry) => entry.id === stored) ?? null;
  const choose = useCallback(
    (id) => {
      if (!project) return;
      writeStored(ENVIRONMENT_KEY_PREFIX + project.key, id);
      setVersion((value) => value + 1);
    },
    [project],
  );
  return {environment, choose, version};
}

export function ProjectsPage() {
  const {lang} = useLanguage();
  const {workspace, error: workspaceError} = useWorkspaceState();
  const refreshCounter = useRefreshCounter();
  const {notify} = useNotices();
  const client = useClientState();
  const projects = useMemo(() => activeProjects(workspace), [workspace]);
  const [currentKey, setCurrentKey] = useState(() => readStored(CURRENT_PROJECT_KEY));
  const project = projects.find((entry) => entry.key === currentKey) ?? projects[0] ?? null;
  const environments = client.state?.environments ?? null;
  const {environment, choose} = useStoredEnvironment(project, environments);
  const [clientId, setClientId] = useState(CLIENTS[0].id);
  const [mode, setMode] = useState('read');
  const [busy, setBusy] = useState(false);
  const [actionError, setActionError] = useState(null);
  const [editing, setEditing] = useState(null);

  // The address's environment is applied once per history entry.
  useEffect(() => {
    const wanted = new URLSearchParams(window.location.search).get('environment');
    if (!wanted || !project || !environments || historyFlag(ENVIRONMENT_APPLIED_FLAG)) return;
    setHistoryFlag(ENVIRONMENT_APPLIED_FLAG);
    if (environments.some((entry) => entry.id === wanted)) choose(wanted);
  }, [project, environments, choose]);

  const records = useLatest((target) =>
    brain.notebookState({libraryId: target.libraryId, project: target.projectId, status: 'confirmed', limit: 4}),
  );
  const runRecords = records.run;
  const dropRecords = records.drop;
  useEffect(() => {
    if (project) runRecords(project);
    else dropRecords(null);
  }, [project?.key, refreshCounter, runRecords, dropRecords]); // eslint-disable-line react-hooks/exhaustive-deps

  const selection = selectionKey(project, environment?.id, clientId);
  const grantRequest = useLatest(async (key, request) => ({key, answer: await brain.projectAgentStatus(request)}));
  const runGrant = grantRequest.run;
  const dropGrant = grantRequest.drop;
  useEffect(() => {
    if (!selection) {
      dropGrant(null);
      return;
    }
    runGrant(selection, {
      libraryId: project.libraryId,
      projectId: project.projectId,
      environmentId: environment.id,
      clientId,
    });
  }, [selection, client.version, refreshCounter]); // eslint-disable-line react-hooks/exhaustive-deps
  const grant = grantRequest.value && grantRequest.value.key === selection ? grantRequest.value.answer : null;
  const grantError = grantRequest.error && !grantRequest.loading ? grantRequest.error : null;

  const can = conditions(client.state, environment, clientId);

  const chooseProject = (key) => {
    writeStored(CURRENT_PROJECT_KEY, key);
    setCurrentKey(key);
  };

  const act = async (work, success) => {
    setBusy(true);
    setActionError(null);
    try {
      await work();
      notify(success);
      bumpRefresh();
    } catch (error) {
      setActionError(error);
    } finally {
      setBusy(false);
      // Successful or not, the page reads what changed.
      if (project) runRecords(project);
      client.refresh();
      if (selection) {
        runGrant(selection, {
          libraryId: project.libraryId,
          projectId: project.projectId,
          environmentId: environment.id,
          clientId,
        });
      }
    }
  };

  const connect = () =>
    act(async () => {
      const now = conditions(client.state, environment, clientId);
      if (!project || !environment || !now.connectable) throw CONDITIONS_MISSING;
      await command('memory_connect', {
        environmentId: environment.id,
        clientId,
        libraryId: project.libraryId,
        projectId: project.projectId,
        mode,
      });
    }, tr('已将本项目接入所选环境。'));

  const revoke = () =>
    act(async () => {
      if (!grant?.enabled) throw CONDITIONS_MISSING;
      if (!grant.clientId) throw '请先刷新当前授权。';
      await brain.revokeAgentClient(grant.clientId);
    }, tr('已撤销这份项目授权。'));

  const launch = () =>
    act(async () => {
      const now = conditions(client.state, environment, clientId);
      if (!project || !environment || !grant?.enabled || !now.launchable) throw CONDITIONS_MISSING;
      await command('memory_connect', {
        environmentId: environment.id,
        clientId,
        libraryId: project.libraryId,
        projectId: project.projectId,
        mode: grant.mode === 'propose' ? 'propose' : 'read',
      });
      await command('start_environment', {id: environment.id, client: clientId, lang, open: null});
    }, tr('已请求启动，可在「环境」查看进度。'));

  const refreshAll = () => {
    client.refresh();
    if (project) runRecords(project);
  };

  const noLibrary = workspace && (workspace.brains ?? []).length === 0;

  let statusLine;
  if (can.connectable) {
    statusLine = can.launchable
      ? tr('启动时将核验当前环境的网络保护。')
      : tr('启动条件尚未全部满足，请在环境管理中检查。');
  } else {
    statusLine = tr('当前平台暂不支持在此环境中接入所选命令行客户端。');
  }

  return (
    <section className="page quorl-projects">
      <div className="heading">
        <div>
          <h1 tabIndex={-1}>{tr('项目概览')}</h1>
          <p className="subtitle">{tr('为项目选择浏览器环境，让 AI 客户端在其中读取项目记忆。')}</p>
        </div>
        <div className="actions">
          <button type="button" className="btn" onClick={refreshAll}>
            {tr('刷新')}
          </button>
        </div>
      </div>

      {workspaceError && <p className="message error">{errorText(workspaceError)}</p>}

      {projects.length === 0 ? (
        <div className="empty">
          <strong>{tr('还没有进行中的项目')}</strong>
          {noLibrary ? tr('先在下方选择一个文件夹作为项目资料库。') : tr('在下方“我的项目”中新建项目。')}
        </div>
      ) : (
        <div {...focusKeeper} className="card quorl-continue">
          <div className="quorl-continue-grid">
            <div className="quorl-fields">
              <label className="field">
                <span>{tr('项目', 'Project')}</span>
                <select name="project" value={project?.key ?? ''} disabled={busy} onChange={(event) => chooseProject(event.target.value)}>
                  {projects.map((entry) => (
                    <option key={entry.key} value={entry.key}>
                      {entry.label}
                    </option>
                  ))}
                </select>
              </label>
              <label className="field">
                <span>{tr('浏览器环境')}</span>
                <div className="row nowrap">
                  <select
                    name="environment"
                    value={environment?.id ?? ''}
                    disabled={busy || !environments}
                    onChange={(event) => choose(event.target.value)}
                  >
                    <option value="">{environments ? tr('请选择环境') : tr('环境信息不可用')}</option>
                    {(environments ?? []).map((entry) => (
                      <option key={entry.id} value={entry.id}>
                        {entry.name}
                      </option>
                    ))}
                  </select>
                  <button type="button" className="btn" onClick={() => leaveFor('environments', environment?.id)}>
                    {tr('环境管理')}
                  </button>
                </div>
              </label>
              <label className="field">
                <span>{tr('AI 客户端')}</span>
                <select name="client" value={clientId} disabled={busy} onChange={(event) => setClientId(event.target.value)}>
                  {CLIENTS.map((entry) => (
                    <option key={entry.id} value={entry.id}>
                      {entry.label}
                    </option>
                  ))}
                </select>
              </label>
              <label className="field">
                <span>{tr('授予权限')}</span>
                <select name="mode" value={mode} disabled={busy} onChange={(event) => setMode(event.target.value)}>
                  <option value="read">{tr('只读')}</option>
                  <option value="propose">{tr('读取并提交记忆建议')}</option>
                </select>
              </label>
            </div>

            <div className="quorl-status">
              {client.error && <p className="message error">{errorText(client.error)}</p>}
              <div className="detail">
                <span>{tr('项目权限')}</span>
                <span className={grant?.enabled ? 'badge teal' : 'badge'}>{permissionText(grant)}</span>
              </div>
              <div className="detail">
                <span>{tr('客户端副本')}</span>
                <span>{can.copyPrepared ? tr('已准备专用副本') : tr('未确认已安装')}</span>
              </div>
              <p className="footnote quorl-status-line">{statusLine}</p>
              {grantError && <p className="message error">{errorText(grantError)}</p>}
              <div className="row">
                <button
                  type="button"
                  className="btn primary"
                  disabled={busy || !environment || !can.connectable}
                  onClick={connect}
                >
                  {tr('授权接入')}
                </button>
                <button type="button" className="btn" disabled={busy || !grant?.enabled} onClick={revoke}>
                  {tr('撤销授权')}
                </button>
                <button
                  type="button"
                  className="btn"
                  disabled={busy || !grant?.enabled || !can.launchable}
                  onClick={launch}
                >
                  {tr('启动已授权的 AI')}
                </button>
                {busy && <span className="spinner" aria-label={tr('处理中')} />}
              </div>
              {actionError && <p className="message error">{errorText(actionError)}</p>}
            </div>
          </div>
        </div>
      )}

      {project && (
        <div className="card quorl-recent">
          <h2>
            {tr('最近确认的记录')}
            <span className="note">
              <button
                type="button"
                className="link"
                onClick={() =>
                  navigate('memory', {tab: 'files', libraryId: project.libraryId, path: project.path ?? ''})
                }
              >
                {tr('打开项目资料')}
              </button>
            </span>
          </h2>
          {records.error && <p className="message error">{errorText(records.error)}</p>}
          {!records.error && (records.value?.records ?? []).length === 0 && !records.loading && (
            <p className="secondary">{tr('此项目还没有已确认的记录。')}</p>
          )}
          <ul className="quorl-recent-list">
            {(records.value?.records ?? []).map((record) => (
              <li key={record.id}>
                <button type="button" className="link" onClick={() => setEditing(record)}>
                  {record.title}
                </button>
                <span className="footnote">{formatTime(record.updatedAt)}</span>
              </li>
            ))}
          </ul>
        </div>
      )}

      {noLibrary && <ProjectLibrarySection />}
      {workspace && !noLibrary && <MyProjects />}

      {editing && <RecordEditor record={editing} onClose={() => setEditing(null)} />}
    </section>
  );
}
