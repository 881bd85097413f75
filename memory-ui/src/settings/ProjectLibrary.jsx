// The project library (where project notes, materials and memory live) and its projects.
// Both sections read the workspace state; every change answers the new workspace state.
import {useMemo, useState} from 'react';
import {brain} from '../bridge.js';
import {PickList} from '../components/PickList.jsx';
import {tr} from '../i18n.js';
import {useNotices} from '../notices.jsx';
import {navigate} from '../router.js';
import {bumpRefresh, offerWorkspaceState, useWorkspaceState} from '../snapshot.js';
import {cut, DEFAULT_TEMPLATES, defaultFolders, FOLDER_PURPOSES, newId} from './model.js';
import {Dialog, DialogFooter, ErrorLine, Field, FolderPicker, Section, Switch, useAction} from './ui.jsx';

const NAME_LIMIT = 100;

const libraryChoice = (item) => [item.libraryId, item.name];

function changed(answer) {
  offerWorkspaceState(answer);
  bumpRefresh();
}

function useCurrentBrain(workspace) {
  const [chosen, setChosen] = useState('');
  const brains = workspace?.brains ?? [];
  const current = brains.find((item) => item.libraryId === chosen) ?? brains[0] ?? null;
  return {brains, current, choose: setChosen};
}

export function ProjectLibrarySection() {
  const {workspace, error} = useWorkspaceState();
  const {notify} = useNotices();
  const {brains, current, choose} = useCurrentBrain(workspace);
  const [timeZone, setTimeZone] = useState(null);
  const mode = useAction();
  const zone = useAction();
  const advanced = Boolean(workspace?.advanced);

  const setAdvanced = (value) =>
    mode.run(async () => changed(await brain.saveWorkspacePreferences({advanced: value})));

  const saveZone = () =>
    zone.run(async () => {
      changed(await brain.saveWorkspacePreferences({timeZone: (timeZone ?? '').trim()}));
      setTimeZone(null);
      notify(tr('时区已保存'));
    });

  return (
    <Section title={tr('项目资料库')}>
      <ErrorLine error={error} />
      <div className="set-row">
        <Switch checked={advanced} disabled={!workspace || mode.busy} onChange={setAdvanced} label={tr('高级模式')} />
      </div>
      <ErrorLine error={mode.error} />
      {workspace?.error && <p className="message error">{workspace.error}</p>}
      {(workspace?.warnings ?? []).map((warning, index) => (
        <p key={index} className="message warning">
          {warning}
        </p>
      ))}
      {brains.length > 1 && (
        <Field label={tr('资料库')}>
          <PickList value={current?.libraryId ?? ''} onChange={choose} choices={brains.map(libraryChoice)} />
        </Field>
      )}
      {current ? (
        <dl className="set-facts">
          <div>
            <dt>{tr('名称')}</dt>
            <dd>{current.name}</dd>
          </div>
          <div className="is-wide">
            <dt>{tr('位置')}</dt>
            <dd className="mono">{current.path}</dd>
          </div>
          {current.customized && (
            <div>
              <dt>{tr('配置')}</dt>
              <dd>{tr('正在使用自定义配置')}</dd>
            </div>
          )}
        </dl>
      ) : (
        workspace && <p>{tr('选择一个空文件夹，用来保存项目笔记、资料和记忆。')}</p>
      )}
      {workspace && (!current || advanced) && <CreateBrainForm />}
      <div className="set-row set-inline">
        <Field label={tr('时区')}>
          <input
            value={timeZone ?? workspace?.timeZone ?? ''}
            placeholder="Asia/Shanghai"
            onChange={(event) => setTimeZone(event.target.value)}
          />
        </Field>
        <button type="button" className="btn" disabled={!workspace || zone.busy || timeZone === null} onClick={saveZone}>
          {tr('保存时区')}
        </button>
      </div>
      <ErrorLine error={zone.error} />
      {advanced && current && (
        <>
          <AdvancedEditor key={`${current.libraryId}:${JSON.stringify(current.manifest ?? {})}`} current={current} />
          <RelocateBrain current={current} />
        </>
      )}
    </Section>
  );
}

function CreateBrainForm() {
  const {notify} = useNotices();
  const [name, setName] = useState('');
  const [path, setPath] = useState('');
  const choose = useAction();
  const create = useAction();

  const chooseFolder = () =>
    choose.run(async () => {
      const folder = await brain.chooseDirectory();
      if (typeof folder === 'string' && folder) setPath(folder);
    });

  const submit = (event) => {
    event.preventDefault();
    create.run(async () => {
      if (!name.trim()) throw '请填写资料库名称。';
      if (!path) throw '请选择文件夹。';
      changed(await brain.createBrain({path, name: name.trim()}));
      setName('');
      setPath('');
      notify(tr('资料库已创建'));
    });
  };

  return (
    <form className="set-form set-subform" onSubmit={submit}>
      <Field label={tr('资料库名称')}>
        <input value={name} maxLength={NAME_LIMIT} onChange={(event) => setName(cut(event.target.value, NAME_LIMIT))} />
      </Field>
      <Field label={tr('文件夹')}>
        <FolderPicker path={path} chooseLabel={tr('选择文件夹')} choosing={choose.busy} onChoose={chooseFolder} />
      </Field>
      <ErrorLine error={choose.error ?? create.error} />
      <div className="set-actions">
        <button type="submit" className="btn primary" disabled={create.busy}>
          {tr('创建资料库')}
        </button>
      </div>
    </form>
  );
}

function editedSettings(manifest) {
  return {
    folders: {...defaultFolders(), ...(manifest?.folders ?? {})},
    customFolders: (manifest?.customFolders ?? []).map((folder) => ({...folder})),
    templates: JSON.stringify(manifest?.templates ?? DEFAULT_TEMPLATES, null, 2),
    exclusions: (manifest?.exclusions ?? []).join('\n'),
  };
}

// The settings as the service takes them, with the templates parsed.
export function settingsRequest(edited) {
  let templates;
  try {
    templates = JSON.parse(edited.templates);
  } catch {
    throw '项目模板不是有效的 JSON 格式。';
  }
  if (!Array.isArray(templates)) throw '项目模板必须是一个 JSON 数组。';
  return {
    folders: edited.folders,
    customFolders: edited.customFolders.map((folder) => ({...folder, name: folder.name.trim(), path: folder.path.trim()})),
    templates,
    exclusions: edited.exclusions
      .split('\n')
      .map((line) => line.trim())
      .filter(Boolean),
  };
}

// The defaults: default folders, no exclusions, the custom folders with every flag off.
export function defaultSettings(edited) {
  return {
    folders: defaultFolders(),
    customFolders: edited.customFolders.map((folder) => ({
      ...folder,
      indexed: false,
      agentReadable: false,
      backup: false,
    })),
    templates: DEFAULT_TEMPLATES.map((template) => ({...template, folders: [...template.folders]})),
    exclusions: [],
  };
}

function AdvancedEditor({current}) {
  const {notify} = useNotices();
  const [edited, setEdited] = useState(() => editedSettings(current.manifest));
  const [preview, setPreview] = useState(null);
  const action = useAction();
  const libraryId = current.libraryId;
  const set = (changes) => setEdited((held) => ({...held, ...changes}));
  const setFolder = (index, changes) =>
    set({customFolders: edited.customFolders.map((folder, at) => (at === index ? {...folder, ...changes} : folder))});

  const previewWith = (work) => () =>
    action.run(async () => {
      setPreview(await work());
    });
  // The editor's commands, one at a time: the previews open a confirmation before anything is
  // applied.
  const commands = [
    {
      label: '预览设置变更',
      primary: true,
      run: previewWith(() => brain.previewWorkspaceSettings({libraryId, settings: settingsRequest(edited)})),
    },
    {
      label: '恢复默认选项',
      run: previewWith(() => brain.previewWorkspaceSettings({libraryId, settings: defaultSettings(edited)})),
    },
    {label: '恢复上一份设置', run: previewWith(() => brain.previewPreviousWorkspaceSettings(libraryId))},
    {label: '导入配置', run: previewWith(() => brain.previewWorkspaceConfiguration(libraryId))},
    {
      label: '导出配置',
      run: () =>
        action.run(async () => {
          if ((await brain.exportWorkspaceConfiguration(libraryId)) === true) notify(tr('配置已导出'));
        }),
    },
    {
      label: '重建索引',
      run: () =>
        action.run(async () => {
          await brain.refreshKnowledge();
          notify(tr('索引已重建'));
        }),
    },
  ];

  return (
    <div className="set-advanced">
      <h3>{tr('文件夹位置')}</h3>
      <div className="set-grid">
        {FOLDER_PURPOSES.map(([purpose, label]) => (
          <Field key={purpose} label={tr(label)}>
            <input
              value={edited.folders[purpose] ?? ''}
              onChange={(event) => set({folders: {...edited.folders, [purpose]: event.target.value}})}
            />
          </Field>
        ))}
      </div>
      <h3>{tr('自定义文件夹')}</h3>
      {edited.customFolders.map((folder, index) => (
        <div key={index} className="set-custom-folder">
          <input
            aria-label={tr('名称')}
            value={folder.name}
            placeholder={tr('名称')}
            onChange={(event) => setFolder(index, {name: event.target.value})}
          />
          <input
            aria-label={tr('相对位置')}
            value={folder.path}
            placeholder={tr('相对位置')}
            onChange={(event) => setFolder(index, {path: event.target.value})}
          />
          {[
            ['indexed', '纳入检索'],
            ['agentReadable', 'AI 可读'],
            ['backup', '参与备份'],
          ].map(([flag, label]) => (
            <label key={flag} className="set-check">
              <input
                type="checkbox"
                checked={Boolean(folder[flag])}
                onChange={(event) => setFolder(index, {[flag]: event.target.checked})}
              />
              {tr(label)}
            </label>
          ))}
          <button
            type="button"
            className="link danger"
            onClick={() => set({customFolders: edited.customFolders.filter((_, at) => at !== index)})}
          >
            {tr('移除')}
          </button>
        </div>
      ))}
      <button
        type="button"
        className="link"
        onClick={() =>
          set({
            customFolders: [
              ...edited.customFolders,
              {name: '', path: '', indexed: true, agentReadable: false, backup: true},
            ],
          })
        }
      >
        {tr('＋ 添加自定义文件夹')}
      </button>
      <Field label={tr('项目模板（JSON）')}>
        <textarea
          rows={8}
          className="mono"
          value={edited.templates}
          onChange={(event) => set({templates: event.target.value})}
        />
      </Field>
      <Field label={tr('不纳入索引的文件夹（每行一个相对位置）')}>
        <textarea rows={4} value={edited.exclusions} onChange={(event) => set({exclusions: event.target.value})} />
      </Field>
      <div className="set-actions">
        {commands.map(({label, run, primary}) => (
          <button
            key={label}
            type="button"
            className={primary ? 'btn primary' : 'btn'}
            disabled={action.busy}
            onClick={run}
          >
            {tr(label)}
          </button>
        ))}
      </div>
      <ErrorLine error={action.error} />
      {preview && <SettingsPreviewDialog preview={preview} onClose={() => setPreview(null)} />}
    </div>
  );
}

function SettingsPreviewDialog({preview, onClose}) {
  const {notify} = useNotices();
  const action = useAction();
  const details = preview.details ?? [];
  const changes = preview.changes ?? [];
  const apply = () =>
    action.run(async () => {
      changed(await brain.applyWorkspaceSettings(preview.id));
      notify(tr('设置已应用'));
      onClose();
    });
  return (
    <Dialog
      title={tr('确认配置变更')}
      onClose={onClose}
      wide
      footer={<DialogFooter label={tr('确认应用')} disabled={action.busy} onConfirm={apply} onCancel={onClose} />}
    >
      <p>{tr('只有确认后才会应用以下变更。')}</p>
      {details.length === 0 && changes.length === 0 ? (
        <p className="empty">{tr('配置内容没有变化。')}</p>
      ) : (
        <ul className="set-list">
          {details.map((detail, index) => (
            <li key={`d${index}`}>
              <strong>{detail.setting}</strong>：<span className="mono">{String(detail.before ?? '') || '—'}</span> →{' '}
              <span className="mono">{String(detail.after ?? '') || '—'}</span>
            </li>
          ))}
          {changes.map((change, index) => (
            <li key={`c${index}`}>
              <span className="mono">{change.from}</span> → <span className="mono">{change.to}</span>
              {tr('（{0} 个文件）', null, change.files ?? 0)}
            </li>
          ))}
        </ul>
      )}
      {(preview.warnings ?? []).map((warning, index) => (
        <p key={index} className="message warning">
          {warning}
        </p>
      ))}
      <ErrorLine error={action.error} />
    </Dialog>
  );
}

function RelocateBrain({current}) {
  const {notify} = useNotices();
  const [destination, setDestination] = useState('');
  const [confirming, setConfirming] = useState(false);
  const choose = useAction();
  const move = useAction();

  const chooseFolder = () =>
    choose.run(async () => {
      const folder = await brain.chooseDirectory();
      if (typeof folder === 'string' && folder) setDestination(folder);
    });

  const relocate = () =>
    move.run(async () => {
      changed(await brain.relocateBrain({libraryId: current.libraryId, destination}));
      setConfirming(false);
      setDestination('');
      notify(tr('资料库已迁移，原文件夹已保留'));
    });

  return (
    <div className="set-advanced">
      <h3>{tr('更换资料库位置')}</h3>
      <div className="set-picker">
        <input value={destination} readOnly placeholder={tr('选择新的文件夹')} aria-label={tr('新的位置')} />
        <button type="button" className="btn" disabled={choose.busy} onClick={chooseFolder}>
          {tr('选择文件夹')}
        </button>
        <button type="button" className="btn" disabled={!destination} onClick={() => setConfirming(true)}>
          {tr('查看更换位置')}
        </button>
      </div>
      <ErrorLine error={choose.error} />
      {confirming && (
        <Dialog
          title={tr('更换资料库位置')}
          onClose={() => setConfirming(false)}
          footer={
            <DialogFooter
              label={tr('复制校验并切换')}
              disabled={move.busy}
              onConfirm={relocate}
              onCancel={() => setConfirming(false)}
            />
          }
        >
          <dl className="set-facts">
            <div>
              <dt>{tr('当前位置')}</dt>
              <dd className="mono">{current.path}</dd>
            </div>
            <div>
              <dt>{tr('新的位置')}</dt>
              <dd className="mono">{destination}</dd>
            </div>
          </dl>
          <p className="footnote">{tr('资料会先复制到新位置并逐一校验，校验通过后才切换；原文件夹保留不动。')}</p>
          <ErrorLine error={move.error} />
        </Dialog>
      )}
    </div>
  );
}

// "我的项目": the projects of every project library.
export function MyProjects() {
  const {workspace} = useWorkspaceState();
  const [showArchived, setShowArchived] = useState(false);
  const [editing, setEditing] = useState(null);
  const brains = workspace?.brains ?? [];
  const projects = useMemo(
    () =>
      brains.flatMap((item) =>
        (item.manifest?.projects ?? []).map((project) => ({
          ...project,
          brain: item,
          externalPath: item.externalProjects?.[project.id] ?? '',
        })),
      ),
    [brains],
  );
  if (brains.length === 0) return null;
  const shown = projects.filter((project) => showArchived || project.status !== 'archived');

  return (
    <Section
      title={tr('我的项目')}
      actions={
        <>
          <label className="set-check">
            <input type="checkbox" checked={showArchived} onChange={(event) => setShowArchived(event.target.checked)} />
            {tr('显示归档')}
          </label>
          <button type="button" className="btn primary" onClick={() => setEditing({})}>
            {tr('新建项目')}
          </button>
        </>
      }
    >
      {shown.length === 0 && <p className="empty">{tr('还没有项目。')}</p>}
      <div className="set-cards">
        {shown.map((project) => (
          <article key={`${project.brain.libraryId}:${project.id}`} className="item set-project">
            <button
              type="button"
              className="link set-item-title"
              onClick={() =>
                navigate('memory', {tab: 'files', libraryId: project.brain.libraryId, path: project.path ?? ''})
              }
            >
              {project.name}
            </button>
            <span className={project.status === 'archived' ? 'badge' : 'badge teal'}>
              {project.status === 'archived' ? tr('已归档') : tr('进行中')}
            </span>
            {brains.length > 1 && <span className="set-muted">{project.brain.name}</span>}
            {project.externalPath && <span className="set-muted mono">{project.externalPath}</span>}
            <button type="button" className="btn small" onClick={() => setEditing({project})}>
              {tr('管理')}
            </button>
          </article>
        ))}
      </div>
      {editing && <ProjectDialog brains={brains} project={editing.project ?? null} onClose={() => setEditing(null)} />}
    </Section>
  );
}

function ProjectDialog({brains, project, onClose}) {
  const {notify} = useNotices();
  const creating = !project;
  const [requestId] = useState(newId);
  const [form, setForm] = useState(() => ({
    libraryId: project?.brain.libraryId ?? brains[0]?.libraryId ?? '',
    templateId: '',
    name: project?.name ?? '',
    externalPath: project?.externalPath ?? '',
  }));
  const action = useAction();
  const choose = useAction();
  const set = (changes) => setForm((held) => ({...held, ...changes}));
  const library = brains.find((item) => item.libraryId === form.libraryId) ?? null;
  const templates = library?.manifest?.templates?.length ? library.manifest.templates : DEFAULT_TEMPLATES;
  const templateId = form.templateId || templates[0]?.id || '';

  const chooseFolder = () =>
    choose.run(async () => {
      const folder = await brain.chooseDirectory();
      if (typeof folder === 'string' && folder) set({externalPath: folder});
    });

  const save = (event) => {
    event.preventDefault();
    action.run(async () => {
      const name = form.name.trim();
      if (!name) throw '请填写项目名称。';
      if (creating) {
        changed(
          await brain.createProject({
            libraryId: form.libraryId,
            name,
            templateId,
            requestId,
            externalPath: form.externalPath,
          }),
        );
        notify(tr('项目已创建'));
      } else {
        changed(
          await brain.updateProject({
            libraryId: project.brain.libraryId,
            projectId: project.id,
            name,
            externalPath: form.externalPath,
          }),
        );
        notify(tr('项目已保存'));
      }
      onClose();
    });
  };

  const setStatus = (status) =>
    action.run(async () => {
      changed(await brain.updateProject({libraryId: project.brain.libraryId, projectId: project.id, status}));
      notify(status === 'archived' ? tr('项目已归档') : tr('项目已恢复'));
      onClose();
    });

  return (
    <Dialog
      title={creating ? tr('新建项目') : tr('管理项目')}
      onClose={onClose}
      footer={
        <>
          {!creating && (
            <button
              type="button"
              className="btn"
              disabled={action.busy}
              onClick={() => setStatus(project.status === 'archived' ? 'active' : 'archived')}
            >
              {project.status === 'archived' ? tr('恢复项目') : tr('归档项目')}
            </button>
          )}
          <DialogFooter
            form="set-project"
            label={creating ? tr('创建项目') : tr('保存')}
            disabled={action.busy}
            onCancel={onClose}
          />
        </>
      }
    >
      <form id="set-project" className="set-form" onSubmit={save}>
        {creating && (
          <div className="two">
            <Field label={tr('资料库')}>
              <PickList
                value={form.libraryId}
                onChange={(libraryId) => set({libraryId, templateId: ''})}
                choices={brains.map(libraryChoice)}
              />
            </Field>
            <Field label={tr('模板')}>
              <PickList
                value={templateId}
                onChange={(chosen) => set({templateId: chosen})}
                choices={templates.map((template) => [template.id, tr(template.name)])}
              />
            </Field>
          </div>
        )}
        <Field label={tr('项目名称')}>
          <input
            value={form.name}
            maxLength={NAME_LIMIT}
            onChange={(event) => set({name: cut(event.target.value, NAME_LIMIT)})}
          />
        </Field>
        <Field label={tr('关联工程目录（可选）')} hint={tr('只关联位置，不自动扫描、备份或开放 AI 权限。')}>
          <FolderPicker
            path={form.externalPath}
            placeholder={tr('未关联')}
            chooseLabel={tr('选择工程目录')}
            choosing={choose.busy}
            onChoose={chooseFolder}
          >
            {form.externalPath && (
              <button type="button" className="link" onClick={() => set({externalPath: ''})}>
                {tr('清除')}
              </button>
            )}
          </FolderPicker>
        </Field>
        <ErrorLine error={choose.error ?? action.error} />
      </form>
    </Dialog>
  );
}
