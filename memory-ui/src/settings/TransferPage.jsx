// Full import and export: any supported format into a chosen library and project, and a
// package of chosen libraries out, with the job's progress while it runs.
import {useEffect, useState} from 'react';
import {brain} from '../bridge.js';
import {PickList} from '../components/PickList.jsx';
import {tr} from '../i18n.js';
import {useNotices} from '../notices.jsx';
import {bumpRefresh, requestSnapshot, useSnapshot} from '../snapshot.js';
import {useJobProgress} from './jobProgress.js';
import {defaultDestination, userLibraries} from './model.js';
import {ErrorLine, Field, ProgressBar, Section, SubPage, useAction} from './ui.jsx';

export const PREVIEW_LISTED = 50;
export const EXCLUDED_LISTED = 200;

const FORMATS = Object.freeze([
  ['markdown', 'Markdown'],
  ['text', '纯文本'],
  ['codex', 'Codex 对话'],
  ['claude', 'Claude Code 对话'],
  ['package', 'Cairn备份包'],
]);

// A project as a choice: the same project may be in more than one library.
const projectChoice = (item) => [item.id, item.name, `${item.libraryId}:${item.id}`];

function JobLine({job, label}) {
  if (!job) return null;
  return (
    <div className="set-job">
      <span>
        {label}：{job.done ?? 0} / {job.total ?? 0}
      </span>
      <ProgressBar done={job.done} total={job.total} label={label} />
    </div>
  );
}

function useProjects() {
  const [projects, setProjects] = useState([]);
  useEffect(() => {
    let current = true;
    brain.notebookState({limit: 1}).then(
      (answer) => current && setProjects(answer?.projects ?? []),
      () => {},
    );
    return () => {
      current = false;
    };
  }, []);
  return projects;
}

function ImportPart({running, setRunning}) {
  const {snapshot} = useSnapshot();
  const {notify} = useNotices();
  const projects = useProjects();
  const [libraryId, setLibraryId] = useState('');
  const [format, setFormat] = useState('markdown');
  const [project, setProject] = useState('');
  const [files, setFiles] = useState([]);
  const [text, setText] = useState('');
  const [preview, setPreview] = useState(null);
  const [result, setResult] = useState(null);
  const action = useAction();
  const job = useJobProgress(running === 'import' ? 'import' : null);
  const candidates = userLibraries(snapshot);
  const destination = candidates.find((library) => library.id === libraryId) ?? defaultDestination(snapshot);
  const isPackage = format === 'package';
  const takesText = format === 'markdown' || format === 'text';

  const reset = () => {
    setPreview(null);
    setResult(null);
  };

  const chooseFiles = () =>
    action.run(async () => {
      const chosen = await brain.chooseImportFiles();
      if (Array.isArray(chosen) && chosen.length) {
        setFiles(chosen);
        reset();
      }
    });

  const previewImport = () =>
    action.run(async () => {
      if (!destination) throw '请先添加本地资料库。';
      const pasted = takesText ? text : '';
      if (!files.length && !pasted.trim()) throw '请选择导入文件，或粘贴要导入的文字。';
      const request = {libraryId: destination.id, project: isPackage ? '' : project, format};
      if (pasted.trim()) request.text = pasted;
      request.title = '导入记录';
      if (files.length) request.files = files;
      setResult(null);
      setPreview(await brain.previewImport(request));
    });

  const execute = () =>
    action.run(async () => {
      let answer;
      if (preview.package) {
        const folder = await brain.chooseDirectory();
        if (typeof folder !== 'string' || !folder) return;
        setRunning('import');
        try {
          answer = await brain.executeImport(preview.id, folder);
        } finally {
          setRunning(null);
        }
        await requestSnapshot();
      } else {
        setRunning('import');
        try {
          answer = await brain.executeImport(preview.id);
        } finally {
          setRunning(null);
        }
      }
      setPreview(null);
      setResult(answer);
      bumpRefresh();
      notify(tr('导入完成：新增 {0}，跳过重复 {1}', null, answer?.added ?? 0, answer?.duplicates ?? 0));
    });

  const items = preview?.items ?? [];
  const libraryProjects = projects.filter((item) => !destination || item.libraryId === destination.id);

  return (
    <Section title={tr('导入')}>
      <div className="set-grid">
        <Field label={tr('导入到')}>
          <select name="library" value={destination?.id ?? ''} onChange={(event) => setLibraryId(event.target.value)}>
            {candidates.map((library) => (
              <option key={library.id} value={library.id}>
                {library.name}
              </option>
            ))}
          </select>
        </Field>
        <Field label={tr('格式')}>
          <select
            name="format"
            value={format}
            onChange={(event) => {
              setFormat(event.target.value);
              reset();
            }}
          >
            {FORMATS.map(([value, label]) => (
              <option key={value} value={value}>
                {tr(label)}
              </option>
            ))}
          </select>
        </Field>
        {!isPackage && (
          <Field label={tr('项目（可选）')}>
            <PickList
              value={project}
              onChange={setProject}
              none={tr('不指定项目')}
              choices={libraryProjects.map(projectChoice)}
            />
          </Field>
        )}
      </div>
      <div className="set-actions">
        <button type="button" className="btn" disabled={action.busy} onClick={chooseFiles}>
          {tr('选择导入文件')}
        </button>
        {files.length > 0 && <span className="set-muted">{tr('已选择 {0} 个文件', null, files.length)}</span>}
      </div>
      {takesText && (
        <textarea
          rows={4}
          value={text}
          aria-label={tr('粘贴的内容')}
          placeholder={tr('也可以直接粘贴文字')}
          onChange={(event) => {
            setText(event.target.value);
            reset();
          }}
        />
      )}
      <div className="set-actions">
        <button type="button" className="btn primary" disabled={action.busy || running !== null} onClick={previewImport}>
          {tr('预览导入')}
        </button>
      </div>
      {preview && (
        <div className="set-preview">
          <p>{tr('共 {0} 项待处理。', null, items.length)}</p>
          <ul className="set-compact">
            {items.slice(0, PREVIEW_LISTED).map((item, index) => (
              <li key={index}>
                {item.title} <span className="set-muted">· {tr(ACTIONS[item.action] ?? '新增')}</span>
              </li>
            ))}
          </ul>
          {items.length > PREVIEW_LISTED && (
            <p className="footnote">{tr('仅展示前 50 条，确认后处理完整预览范围。')}</p>
          )}
          {preview.package && <p className="footnote">{tr('资料包会恢复到你选择的文件夹里的一个新文件夹。')}</p>}
          <div className="set-actions">
            <button type="button" className="btn primary" disabled={action.busy} onClick={execute}>
              {tr('确认导入')}
            </button>
          </div>
        </div>
      )}
      <JobLine job={running === 'import' ? job : null} label={tr('导入进度')} />
      <ErrorLine error={action.error} />
      {result && (
        <div className="message notice">
          <p>{tr('导入完成：新增 {0}，跳过重复 {1}', null, result.added ?? 0, result.duplicates ?? 0)}</p>
          {result.libraryPath && <p className="mono">{result.libraryPath}</p>}
        </div>
      )}
    </Section>
  );
}

const ACTIONS = Object.freeze({add: '新增', update: '更新', duplicate: '重复', conflict: '冲突'});

function ExportPart({running, setRunning}) {
  const {snapshot} = useSnapshot();
  const projects = useProjects();
  const candidates = userLibraries(snapshot);
  const [chosen, setChosen] = useState(null);
  const [project, setProject] = useState('');
  const [includeMedia, setIncludeMedia] = useState(false);
  const [result, setResult] = useState(null);
  const action = useAction();
  const job = useJobProgress(running === 'export' ? 'export' : null);
  const ids =
    chosen ?? candidates.filter((library) => library.category === 'brain').map((library) => library.id);

  const toggle = (id, on) => setChosen(on ? [...ids.filter((held) => held !== id), id] : ids.filter((held) => held !== id));

  const exportPackage = () =>
    action.run(async () => {
      if (ids.length === 0) throw '请至少选择一个资料库。';
      const request = {libraryIds: ids};
      if (project) request.project = project;
      request.includeMedia = includeMedia;
      setResult(null);
      setRunning('export');
      try {
        setResult(await brain.exportBrain(request));
      } finally {
        setRunning(null);
      }
    });

  const excluded = result?.excluded ?? {};
  const left = excluded.items ?? [];

  return (
    <Section title={tr('导出')}>
      <div className="set-grid">
        <Field label={tr('范围')}>
          <PickList value={project} onChange={setProject} none={tr('整个大脑')} choices={projects.map(projectChoice)} />
        </Field>
      </div>
      <div className="set-checks">
        {candidates.map((library) => (
          <label key={library.id} className="set-check">
            <input
              type="checkbox"
              checked={ids.includes(library.id)}
              onChange={(event) => toggle(library.id, event.target.checked)}
            />
            {library.name}
          </label>
        ))}
      </div>
      <label className="set-check">
        <input type="checkbox" checked={includeMedia} onChange={(event) => setIncludeMedia(event.target.checked)} />
        {tr('包含附加图片与视频')}
      </label>
      <div className="set-actions">
        <button type="button" className="btn primary" disabled={action.busy || running !== null} onClick={exportPackage}>
          {tr('导出备份包')}
        </button>
      </div>
      <JobLine job={running === 'export' ? job : null} label={tr('导出进度')} />
      <ErrorLine error={action.error} />
      {result && (
        <div className="message notice">
          <p>{tr('备份包已保存：')}</p>
          <p className="mono">{result.path}</p>
          <p>
            {tr(
              '未导出：受保护 {0} 项，私密 {1} 项，图片与视频 {2} 项。',
              null,
              excluded.protected ?? 0,
              excluded.private ?? 0,
              excluded.media ?? 0,
            )}
          </p>
          {left.length > 0 && (
            <>
              <ul className="set-compact">
                {left.slice(0, EXCLUDED_LISTED).map((item, index) => (
                  <li key={index}>
                    <span className="mono">{item.path}</span>
                  </li>
                ))}
              </ul>
              <p className="footnote">{tr('最多列出 200 项。')}</p>
            </>
          )}
        </div>
      )}
    </Section>
  );
}

export function TransferPage() {
  const [running, setRunning] = useState(null);
  return (
    <SubPage title={tr('完整导入导出')} subtitle={tr('导入其他来源的资料，或把资料库导出为备份包。')}>
      <ImportPart running={running} setRunning={setRunning} />
      <ExportPart running={running} setRunning={setRunning} />
    </SubPage>
  );
}
