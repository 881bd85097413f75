// A skill: its text (rendered, raw or edited, with its saved versions), the resources in its
// folder, and an instruction for using it in a task.
import {useCallback, useEffect, useRef, useState} from 'react';
import {brain} from '../bridge.js';
import {errorText, tr, useLanguage} from '../i18n.js';
import {formatSize, formatTime} from '../format.js';
import {Dialog} from '../components/Dialog.jsx';
import {Markdown} from '../components/Markdown.jsx';
import {TabList, TabPanel} from '../components/Tabs.jsx';
import {useNotices} from '../notices.jsx';
import {bumpRefresh} from '../snapshot.js';
import {skillReadability} from '../access/accessModel.js';
import {insideFolder, parentOf} from './paths.js';
import {lineDifference, skillDisplay} from './skillCatalog.js';
import {skillTaskText} from './skillTask.js';

const DEFAULT_CLIENT_NAMES = ['Codex', 'Cursor', 'Gemini CLI', 'Claude Code'];

function BodyTab({skill, detail, onSaved, editor, setEditor}) {
  const {notify} = useNotices();
  const [raw, setRaw] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState(null);
  const current = detail?.content ?? '';

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      const saved = await brain.saveSkill({
        libraryId: skill.libraryId,
        path: skill.path,
        content: editor,
        baseRevision: detail?.revision,
      });
      notify(tr('技能已保存，旧版本已保留'));
      setEditor(null);
      bumpRefresh();
      onSaved(saved);
    } catch (failure) {
      setError(failure);
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="stack">
      <div className="row">
        {editor === null ? (
          <>
            <div className="segmented">
              <button type="button" aria-pressed={!raw} onClick={() => setRaw(false)}>
                {tr('阅读')}
              </button>
              <button type="button" aria-pressed={raw} onClick={() => setRaw(true)}>
                {tr('原文')}
              </button>
            </div>
            <span className="grow" />
            <button type="button" className="btn" onClick={() => setEditor(current)}>
              {tr('编辑技能')}
            </button>
          </>
        ) : (
          <>
            <span className="grow" />
            <button type="button" className="btn" onClick={() => setEditor(null)}>
              {tr('取消编辑')}
            </button>
            <button type="button" className="btn primary" disabled={saving} onClick={save}>
              {tr('保存技能')}
            </button>
          </>
        )}
      </div>
      {error && <p className="message error">{errorText(error)}</p>}
      {editor !== null ? (
        <textarea className="mono skill-editor" rows={16} value={editor} onChange={(event) => setEditor(event.target.value)} />
      ) : raw ? (
        <pre className="mono skill-raw selectable">{current}</pre>
      ) : (
        <Markdown source={current} frontMatter />
      )}
      <div className="skill-history">
        <h3>{tr('历史版本', 'Earlier versions')}</h3>
        {(detail?.history ?? []).length === 0 && <p className="secondary">{tr('还没有保存过的旧版本。')}</p>}
        {(detail?.history ?? []).map((version, index) => {
          const difference = lineDifference(version.content, current);
          return (
            <details key={`${version.savedAt}:${index}`} className="skill-version">
              <summary>
                <span>{formatTime(version.savedAt)}</span>
                <button
                  type="button"
                  className="link"
                  onClick={(event) => {
                    event.preventDefault();
                    setEditor(version.content ?? '');
                  }}
                >
                  {tr('载入这版内容')}
                </button>
              </summary>
              {difference.length === 0 ? (
                <p className="secondary">{tr('正文相同')}</p>
              ) : (
                <pre className="mono diff selectable">
                  {difference.map((line, lineIndex) => (
                    <span key={lineIndex} className={line.startsWith('- ') ? 'diff-old' : 'diff-new'}>
                      {line}
                      {'\n'}
                    </span>
                  ))}
                </pre>
              )}
            </details>
          );
        })}
      </div>
    </div>
  );
}

// The entries of the folder being browsed, page after page as "展开更多项目" asks for them; a
// folder always starts again at its first page.
function useFolderListing(libraryId, path) {
  const [listing, setListing] = useState({path, entries: [], nextOffset: null});
  const [error, setError] = useState(null);
  const latest = useRef(0);

  const list = useCallback(
    async (offset) => {
      const mine = ++latest.current;
      setError(null);
      try {
        const answer = await brain.catalogDirectory({libraryId, path, showHidden: true, limit: 100, offset});
        if (mine !== latest.current) return;
        const entries = answer?.entries ?? [];
        setListing((held) => ({
          path,
          entries: offset > 0 && held.path === path ? [...held.entries, ...entries] : entries,
          nextOffset: answer?.nextOffset ?? null,
        }));
      } catch (failure) {
        if (mine === latest.current) setError(failure);
      }
    },
    [libraryId, path],
  );

  useEffect(() => {
    list(0);
    return () => {
      latest.current += 1;
    };
  }, [list]);

  const shown = listing.path === path ? listing : {path, entries: [], nextOffset: null};
  return {...shown, error, more: () => list(Number(shown.nextOffset))};
}

function ResourcesTab({skill}) {
  const folder = skill.directory ?? parentOf(skill.path);
  const [path, setPath] = useState(folder);
  const listing = useFolderListing(skill.libraryId, path);
  const [file, setFile] = useState(null);
  const [fileError, setFileError] = useState(null);
  const [refusal, setRefusal] = useState(null);
  const error = fileError ?? listing.error;

  const readFile = async (entryPath, startLine = 1) => {
    setFileError(null);
    try {
      const answer = await brain.catalogRead({libraryId: skill.libraryId, path: entryPath, startLine, lineCount: 200});
      setFile({path: entryPath, answer});
    } catch (failure) {
      setFileError(failure);
    }
  };

  // Only what lies inside the skill's own folder is read; nothing is asked for otherwise.
  const open = (entry) => {
    setRefusal(null);
    if (entry.kind === 'link') {
      setRefusal(tr('这个链接不在当前技能目录内，可到资料目录中查找。'));
      return;
    }
    if (!insideFolder(folder, entry.path)) {
      setRefusal(tr('只能浏览此技能目录内的资源。'));
      return;
    }
    if (entry.kind === 'directory') {
      setFile(null);
      setFileError(null);
      setPath(entry.path);
    } else {
      readFile(entry.path);
    }
  };

  return (
    <div className="stack">
      <div className="row">
        <span className="mono">{path}</span>
        {path !== folder && (
          <button type="button" className="link" onClick={() => setPath(parentOf(path))}>
            {tr('上一级')}
          </button>
        )}
      </div>
      {refusal && <p className="message warning">{refusal}</p>}
      {error && <p className="message error">{errorText(error)}</p>}
      <ul className="entry-list">
        {listing.entries.map((entry) => (
          <li key={entry.path} className="entry row">
            <button type="button" className="link" onClick={() => open(entry)}>
              {entry.kind === 'directory' ? '▸ ' : ''}
              {entry.name}
            </button>
            <span className="footnote">{entry.kind === 'file' ? formatSize(entry.size) : ''}</span>
          </li>
        ))}
      </ul>
      {listing.nextOffset !== null && (
        <button type="button" className="link" onClick={listing.more}>
          {tr('展开更多项目')}
        </button>
      )}
      {file && (
        <div className="resource-file">
          <h3 className="mono">{file.path}</h3>
          <pre className="mono selectable">{file.answer?.content ?? ''}</pre>
          {file.answer?.nextLine !== undefined && file.answer?.nextLine !== null && (
            <button type="button" className="btn small" onClick={() => readFile(file.path, Number(file.answer.nextLine))}>
              {tr('下一段')}
            </button>
          )}
        </div>
      )}
    </div>
  );
}

function TaskTab({skill}) {
  const {lang} = useLanguage();
  const [task, setTask] = useState('');
  const [access, setAccess] = useState(null);
  const [project, setProject] = useState('');
  const [target, setTarget] = useState('name:Codex');
  const [notice, setNotice] = useState(null);
  const [error, setError] = useState(null);

  useEffect(() => {
    let current = true;
    brain.agentAccess().then((answer) => current && setAccess(answer), (failure) => current && setError(failure));
    brain
      .catalogRead({libraryId: skill.libraryId, path: skill.path, lineCount: 1})
      .then((answer) => current && setProject(answer?.item?.project ?? ''), () => {});
    return () => {
      current = false;
    };
  }, [skill.libraryId, skill.path]);

  const identities = access?.clients ?? [];
  const names = access ? (access.connection?.clients ?? []).map((client) => client.name) : DEFAULT_CLIENT_NAMES;
  const [kind, value] = target.split(/:(.*)/s);
  const identity =
    kind === 'id'
      ? identities.find((client) => client.id === value)
      : identities.find((client) => client.name === value);
  const clientName = kind === 'id' ? (identity?.name ?? value) : value;
  const shown = skillDisplay(skill, lang);

  const copy = async () => {
    setNotice(null);
    if (task.trim() === '') {
      setNotice(tr('请先填写要完成的任务。'));
      return;
    }
    const text = skillTaskText({lang, clientName, title: shown.title, task: task.trim(), project, skill});
    try {
      await navigator.clipboard.writeText(text);
      setNotice(tr('已复制任务说明，请粘贴到所选客户端。尚未发送或执行。'));
    } catch {
      setNotice(tr('复制未成功，请手动复制。'));
    }
  };

  return (
    <div className="stack">
      <label className="field">
        <span>{tr('要完成的任务')}</span>
        <textarea rows={5} maxLength={6000} value={task} onChange={(event) => setTask(event.target.value)} />
      </label>
      <label className="field">
        <span>{tr('交给')}</span>
        <select value={target} onChange={(event) => setTarget(event.target.value)}>
          {identities.length > 0 && (
            <optgroup label={tr('已登记的独立身份')}>
              {identities.map((client) => (
                <option key={client.id} value={`id:${client.id}`}>
                  {client.name}
                </option>
              ))}
            </optgroup>
          )}
          <optgroup label={tr('客户端名称（不代表已连接）')}>
            {(names.includes('Codex') ? names : ['Codex', ...names]).map((name) => (
              <option key={name} value={`name:${name}`}>
                {name}
              </option>
            ))}
          </optgroup>
        </select>
      </label>
      <p className="message">{skillReadability(identity, skill.libraryId, project)}</p>
      {error && <p className="message error">{errorText(error)}</p>}
      <div className="row">
        <button type="button" className="btn primary" onClick={copy}>
          {tr('复制任务说明')}
        </button>
        {notice && <span className="footnote">{notice}</span>}
      </div>
    </div>
  );
}

export function SkillDetail({skill, onClose}) {
  const {lang} = useLanguage();
  const [tab, setTab] = useState('body');
  const [detail, setDetail] = useState(null);
  const [error, setError] = useState(null);
  const [editor, setEditor] = useState(null);
  const [refusal, setRefusal] = useState(null);

  const load = useCallback(async (saved) => {
    if (saved && typeof saved.content === 'string') {
      setDetail(saved);
      return;
    }
    try {
      setDetail(await brain.skillDetail(skill.libraryId, skill.path));
      setError(null);
    } catch (failure) {
      setError(failure);
    }
  }, [skill.libraryId, skill.path]);

  useEffect(() => {
    load();
  }, [load]);

  const close = () => {
    if (editor !== null && editor !== (detail?.content ?? '')) {
      setRefusal(tr('请先保存修改，或点击“取消编辑”。'));
      return;
    }
    onClose();
  };

  const shown = skillDisplay(skill, lang);
  return (
    <Dialog title={shown.title} onClose={close} size="huge">
      <p className="secondary">{shown.summary}</p>
      <div className="two footnote">
        <span>
          {tr('需要：')}
          {shown.input}
        </span>
        <span>
          {tr('产出：')}
          {shown.output}
        </span>
      </div>
      <p className="footnote mono">
        {skill.libraryName} · {skill.path}
      </p>
      <TabList
        name="skill"
        label={shown.title}
        tabs={[
          ['body', tr('技能正文')],
          ['resources', tr('配套资源')],
          ['task', tr('用于当前任务')],
        ]}
        chosen={tab}
        onChoose={setTab}
      />
      {refusal && <p className="message warning">{refusal}</p>}
      {error && <p className="message error">{errorText(error)}</p>}
      {(detail?.warnings ?? []).map((warning) => (
        <p key={String(warning)} className="message warning">
          {String(warning)}
        </p>
      ))}
      <TabPanel name="skill" chosen={tab}>
        {tab === 'body' && (
          <BodyTab
            skill={skill}
            detail={detail}
            onSaved={load}
            editor={editor}
            setEditor={(value) => {
              setRefusal(null);
              setEditor(value);
            }}
          />
        )}
        {tab === 'resources' && <ResourcesTab skill={skill} />}
        {tab === 'task' && <TaskTab skill={skill} />}
      </TabPanel>
    </Dialog>
  );
}
