// Recovering files from a backup: the connection, the backed-up library and a recovery point,
// the files to restore (or the whole backup) into a local folder, and the recovery jobs.
import {useEffect, useState} from 'react';
import {brain} from '../bridge.js';
import {lineText, tr} from '../i18n.js';
import {formatSize, formatTime} from '../format.js';
import {useNotices} from '../notices.jsx';
import {useSnapshot} from '../snapshot.js';
import {DamagedSetsNote} from './DamagedSetsNote.jsx';
import {profiles} from './model.js';
import {
  Crumbs,
  Dialog,
  DialogFooter,
  ErrorLine,
  Field,
  FolderPicker,
  SearchField,
  Section,
  SubPage,
  useAction,
  useNewest,
} from './ui.jsx';

export const RECOVERY_PAGE = 50;

const JOB_STATUSES = Object.freeze({
  running: '恢复中',
  paused: '已暂停',
  error: '未完成',
  complete: '已校验完成',
});

// The connections a recovery can read from: local folders and backup connections.
export function recoveryProfiles(snapshot) {
  return profiles(snapshot).filter((profile) => profile.kind === 'local' || profile.scope === 'backup');
}

// A file changed in the recovery folder after the restore is kept as the user left it, and said.
export function restoreText(answer, incomplete = '恢复尚未完成，已完成内容保留，请查看恢复任务') {
  if (answer?.status !== 'complete') return {failed: incomplete};
  const completed = answer.completedFiles ?? 0;
  if (answer.keptFiles > 0)
    return {done: tr('已校验恢复 {0} 个文件，{1} 个文件在恢复后被修改，已保留', null, completed, answer.keptFiles)};
  return {done: tr('已校验恢复 {0} 个文件', null, completed)};
}

// What the list of recovery points says of those whose record cannot be read: a damaged newest
// point is never quietly replaced by an older one.
function DamagedPoints({sets}) {
  const damaged = sets.filter((set) => set.damaged);
  const newest = damaged.some((set) => set.latest);
  const earlier = damaged.length - (newest ? 1 : 0);
  if (damaged.length === 0) return null;
  return (
    <>
      {newest && (
        <p className="message warning">
          {tr('最新的恢复点已损坏，无法读取，不会改用较早的恢复点。请选择较早的恢复点，或重新备份。')}
        </p>
      )}
      {earlier > 0 && (
        <p className="message warning">{tr('{0} 个较早的恢复点已损坏，无法读取，不能从中恢复。', null, earlier)}</p>
      )}
    </>
  );
}

function pointText(set) {
  const when = set.createdAt ? formatTime(set.createdAt) : set.id;
  return `${when} · ${set.damaged ? tr('已损坏，无法读取') : tr('{0} 个文件', null, set.files ?? 0)}`;
}

function DestinationDialog({request, onClose, onDone}) {
  const [folder, setFolder] = useState('');
  const choose = useAction();
  const action = useAction();
  const chooseFolder = () =>
    choose.run(async () => {
      const path = await brain.chooseDirectory();
      if (typeof path === 'string' && path) setFolder(path);
    });
  const start = () =>
    action.run(async () => {
      if (!folder) throw '请选择保存恢复副本的本地文件夹。';
      const args = {profileId: request.profileId, libraryId: request.libraryId};
      if (request.backupSetId) args.backupSetId = request.backupSetId;
      args.paths = request.paths;
      if (request.revisionId) args.revisionId = request.revisionId;
      args.destinationParent = folder;
      const answer = await brain.restoreBackup(args);
      await onDone(answer);
      onClose();
    });
  return (
    <Dialog
      title={tr('恢复到本机')}
      onClose={onClose}
      footer={<DialogFooter label={tr('开始恢复')} disabled={action.busy} onConfirm={start} onCancel={onClose} />}
    >
      <p>
        {request.paths.length === 1 && request.paths[0] === ''
          ? tr('恢复整个备份。')
          : tr('恢复所选的 {0} 项。', null, request.paths.length)}
      </p>
      <p className="footnote">{tr('恢复的内容会放进所选文件夹里的一个新文件夹，不会覆盖资料库里的文件。')}</p>
      <Field label={tr('保存到')}>
        <FolderPicker path={folder} choosing={choose.busy} onChoose={chooseFolder} />
      </Field>
      <ErrorLine error={choose.error ?? action.error} />
    </Dialog>
  );
}

function VersionsDialog({scope, path, onClose, onRestore}) {
  const versions = useNewest(() => brain.recoveryHistory(scope, path));
  useEffect(() => {
    versions.read();
  }, [versions.read]);
  return (
    <Dialog title={tr('版本历史')} onClose={onClose} wide>
      <p className="mono">{path}</p>
      <ErrorLine error={versions.error} />
      <DamagedSetsNote count={versions.value?.damagedSets} />
      <ul className="set-list set-versions">
        {(versions.value?.versions ?? []).map((version) => (
          <li key={version.revisionId}>
            <span>{formatTime(version.createdAt)}</span>
            <span className="set-muted">{version.deleted ? tr('已删除') : formatSize(version.size)}</span>
            <span className="mono set-muted">{String(version.revisionId ?? '').slice(0, 12)}</span>
            {!version.deleted && (
              <button type="button" className="btn small" onClick={() => onRestore(version)}>
                {tr('恢复此版本')}
              </button>
            )}
          </li>
        ))}
      </ul>
    </Dialog>
  );
}

function RecoveryJobs({jobs, onChanged}) {
  const {snapshot} = useSnapshot();
  const {notify} = useNotices();
  const action = useAction();
  const list = jobs.value?.jobs ?? [];
  const taskRuns = Boolean(snapshot?.running) || list.some((job) => job.status === 'running');

  const retry = (job) =>
    action.run(async () => {
      const outcome = restoreText(await brain.retryRecovery(job.id), '恢复尚未完成，请查看本次结果');
      await onChanged();
      if (outcome.failed) throw outcome.failed;
      notify(outcome.done);
    });

  const pause = () =>
    action.run(async () => {
      await brain.cancel();
      notify(tr('已请求暂停，已完成的恢复内容会保留'));
      await onChanged();
    });

  return (
    <Section
      title={tr('恢复任务')}
      actions={
        taskRuns && (
          <button type="button" className="btn" disabled={action.busy} onClick={pause}>
            {tr('暂停')}
          </button>
        )
      }
    >
      <ErrorLine error={jobs.error ?? action.error} />
      {jobs.value && list.length === 0 && <p className="empty">{tr('还没有恢复任务。')}</p>}
      <ul className="set-list">
        {list.map((job) => (
          <li key={job.id} className="item set-job-row">
            <div>
              <div className="set-item-head">
                <span className={`badge ${job.status === 'complete' ? 'teal' : job.status === 'error' ? 'red' : 'amber'}`}>
                  {tr(JOB_STATUSES[job.status] ?? '未完成')}
                </span>
                <span>{formatTime(job.updatedAt || job.createdAt)}</span>
                <span className="set-muted">
                  {tr('{0} / {1} 个文件', null, job.completedFiles ?? 0, job.totalFiles ?? 0)}
                </span>
              </div>
              <p className="mono set-muted">{job.destination}</p>
              {job.keptFiles > 0 && (
                <p className="set-muted">{tr('{0} 个文件在恢复后被修改，已保留', null, job.keptFiles)}</p>
              )}
              {job.error && <p className="message error">{lineText(job.error)}</p>}
            </div>
            <div className="set-actions">
              <button
                type="button"
                className="btn small"
                disabled={action.busy}
                onClick={() => action.run(() => brain.openRecovery(job.id))}
              >
                {tr('打开恢复目录')}
              </button>
              {job.status !== 'complete' && (
                <button type="button" className="btn small" disabled={action.busy} onClick={() => retry(job)}>
                  {tr('重试')}
                </button>
              )}
            </div>
          </li>
        ))}
      </ul>
    </Section>
  );
}

export function RecoveryPage({route}) {
  const {snapshot} = useSnapshot();
  const {notify, fail} = useNotices();
  const connections = recoveryProfiles(snapshot);
  const [profileId, setProfileId] = useState('');
  const [libraryId, setLibraryId] = useState(route.libraryId ?? '');
  const [backupSetId, setBackupSetId] = useState('');
  const [prefix, setPrefix] = useState('');
  const [query, setQuery] = useState('');
  const [chosen, setChosen] = useState(() => new Set());
  const [restoring, setRestoring] = useState(null);
  const [versionsOf, setVersionsOf] = useState(null);
  const profile =
    connections.find((item) => item.id === profileId) ??
    connections.find((item) => item.scope === 'backup') ??
    connections[0] ??
    null;

  const cloud = useNewest((id) => brain.listCloudLibraries(id));
  const sets = useNewest((args) => brain.listBackupSets(args));
  const jobs = useNewest(() => brain.recoveryJobs());
  const backups = cloud.value?.libraries ?? [];
  const backup = backups.find((item) => item.id === libraryId) ?? backups[0] ?? null;
  const scope = profile && backup ? {profileId: profile.id, libraryId: backup.id} : null;
  if (scope && backupSetId) scope.backupSetId = backupSetId;
  const scopeKey = scope ? JSON.stringify(scope) : '';

  useEffect(() => {
    jobs.read();
  }, [jobs.read]);

  useEffect(() => {
    if (profile) cloud.read(profile.id);
  }, [profile?.id, cloud.read]);

  useEffect(() => {
    setBackupSetId('');
    setPrefix('');
    if (profile && backup) sets.read({profileId: profile.id, libraryId: backup.id});
  }, [profile?.id, backup?.id, sets.read]);

  // One page of the current folder; a further page is added to the entries held.
  const files = useNewest(async (offset) => {
    const args = {...scope, prefix, query};
    if (offset) args.offset = offset;
    args.limit = RECOVERY_PAGE;
    const answer = await brain.listRecoveryFiles(args);
    const before = offset ? (files.value?.entries ?? []) : [];
    return {entries: [...before, ...(answer?.entries ?? [])], nextOffset: answer?.nextOffset ?? null};
  });
  const entries = files.value?.entries ?? [];

  useEffect(() => {
    setChosen(new Set());
    if (scopeKey) files.read(0);
  }, [scopeKey, prefix, query, files.read]);

  const toggle = (path, on) =>
    setChosen((held) => {
      const next = new Set(held);
      if (on) next.add(path);
      else next.delete(path);
      return next;
    });

  const afterRestore = async (answer) => {
    await jobs.read();
    const outcome = restoreText(answer);
    if (outcome.failed) fail(outcome.failed);
    else notify(outcome.done);
  };

  const crumbs = prefix ? prefix.split('/') : [];

  return (
    <SubPage title={tr('找回资料')} subtitle={tr('从备份中恢复文件到本机的新文件夹，原有文件不会被覆盖。')}>
      <Section title={tr('备份来源')}>
        {connections.length === 0 ? (
          <p className="empty">{tr('还没有备份位置。请先在设置里设置备份。')}</p>
        ) : (
          <div className="set-grid">
            <Field label={tr('存储连接')}>
              <select value={profile?.id ?? ''} onChange={(event) => setProfileId(event.target.value)}>
                {connections.map((item) => (
                  <option key={item.id} value={item.id}>
                    {item.name}
                  </option>
                ))}
              </select>
            </Field>
            <Field label={tr('备份的资料库')}>
              <select value={backup?.id ?? ''} onChange={(event) => setLibraryId(event.target.value)}>
                {backups.length === 0 && <option value="">{tr('没有找到备份')}</option>}
                {backups.map((item) => (
                  <option key={item.id} value={item.id}>
                    {item.name}
                  </option>
                ))}
              </select>
            </Field>
            <Field label={tr('恢复点')}>
              <select value={backupSetId} onChange={(event) => setBackupSetId(event.target.value)}>
                <option value="">{tr('保留的最新内容')}</option>
                {(sets.value?.sets ?? []).map((set) => (
                  <option key={set.id} value={set.id} disabled={Boolean(set.damaged)}>
                    {pointText(set)}
                  </option>
                ))}
              </select>
            </Field>
          </div>
        )}
        <DamagedPoints sets={sets.value?.sets ?? []} />
        <div className="set-actions">
          <button
            type="button"
            className="link"
            disabled={!profile || cloud.loading}
            onClick={() => profile && cloud.read(profile.id)}
          >
            {tr('重新发现备份')}
          </button>
        </div>
        <ErrorLine error={cloud.error ?? sets.error} />
      </Section>
      {scope && (
        <Section
          title={tr('文件')}
          actions={
            <>
              <button
                type="button"
                className="btn"
                disabled={chosen.size === 0}
                onClick={() => setRestoring({...scope, paths: [...chosen]})}
              >
                {tr('恢复所选（{0}）', null, chosen.size)}
              </button>
              <button type="button" className="btn primary" onClick={() => setRestoring({...scope, paths: ['']})}>
                {tr('恢复整个备份')}
              </button>
            </>
          }
        >
          <div className="set-toolbar">
            <Crumbs root={backup.name} crumbs={crumbs} onEnter={setPrefix} />
            <SearchField value={query} placeholder={tr('搜索文件名')} onChange={setQuery} />
          </div>
          <ErrorLine error={files.error} />
          <ul className="set-list set-recovery-files">
            {entries.map((entry) => (
              <li key={entry.path}>
                <label className="set-check">
                  <input
                    type="checkbox"
                    checked={chosen.has(entry.path)}
                    aria-label={entry.name}
                    onChange={(event) => toggle(entry.path, event.target.checked)}
                  />
                  {entry.kind !== 'directory' && <span className="set-name">{entry.name}</span>}
                </label>
                {entry.kind === 'directory' && (
                  <button type="button" className="link set-name is-folder" onClick={() => setPrefix(entry.path)}>
                    {entry.name}
                  </button>
                )}
                <span className="set-muted">{entry.kind === 'directory' ? '' : formatSize(entry.size)}</span>
                <span className="set-muted">{formatTime(entry.modifiedAt)}</span>
                {entry.kind !== 'directory' && (
                  <button type="button" className="btn small" onClick={() => setVersionsOf(entry.path)}>
                    {tr('版本')}
                  </button>
                )}
              </li>
            ))}
          </ul>
          {files.value && entries.length === 0 && <p className="empty">{tr('这里没有备份的文件。')}</p>}
          {files.value?.nextOffset !== undefined && files.value?.nextOffset !== null && (
            <button type="button" className="btn" onClick={() => files.read(files.value.nextOffset)}>
              {tr('加载更多')}
            </button>
          )}
        </Section>
      )}
      <RecoveryJobs jobs={jobs} onChanged={jobs.read} />
      {versionsOf && scope && (
        <VersionsDialog
          scope={scope}
          path={versionsOf}
          onClose={() => setVersionsOf(null)}
          onRestore={(version) => {
            setVersionsOf(null);
            setRestoring({...scope, paths: [versionsOf], revisionId: version.revisionId});
          }}
        />
      )}
      {restoring && <DestinationDialog request={restoring} onClose={() => setRestoring(null)} onDone={afterRestore} />}
    </SubPage>
  );
}
