// Folder management of a test library: its standard layout, custom folders and which folders
// take part in synchronisation.
import {useCallback, useEffect, useState} from 'react';
import {brain} from '../bridge.js';
import {tr} from '../i18n.js';
import {useNotices} from '../notices.jsx';
import {offerSnapshot} from '../snapshot.js';
import {categoryText, cut, STANDARD_LAYOUTS} from './model.js';
import {Dialog, ErrorLine, Field, Switch, useAction} from './ui.jsx';

const NAME_LIMIT = 80;
const collator = new Intl.Collator('zh-CN', {numeric: true});

// Whether one of the library's exclusion rules covers `path`.
export function excludedByRules(library, path) {
  return (library.excludes ?? []).some((rule) => {
    const clean = String(rule).replace(/^\/+|\/+$/g, '');
    return clean && (path === clean || path.startsWith(`${clean}/`));
  });
}

export function FolderManagementDialog({library, onClose}) {
  const {notify} = useNotices();
  const [folders, setFolders] = useState(null);
  const [name, setName] = useState('');
  const [sync, setSync] = useState(true);
  const load = useAction();
  const action = useAction();
  const layout = STANDARD_LAYOUTS[library.category] ?? [];
  const initialised = Number(library.directoryLayoutVersion ?? 0) > 0;

  const read = useCallback(
    () =>
      load.run(async () => {
        const answer = await brain.listFiles(library.id);
        setFolders(
          (answer?.entries ?? [])
            .filter((entry) => entry.kind === 'directory')
            .sort((a, b) => collator.compare(String(a.path ?? ''), String(b.path ?? ''))),
        );
      }),
    [library.id, load.run],
  );

  useEffect(() => {
    read();
  }, [read, library]);

  const initialise = () =>
    action.run(async () => {
      offerSnapshot(await brain.initializeLibrary(library.id));
      notify(tr('标准目录已初始化，已有文件保持原样'));
      await read();
    });

  const create = (event) => {
    event.preventDefault();
    action.run(async () => {
      const folder = name.trim();
      if (!folder) throw '请填写文件夹名称。';
      offerSnapshot(await brain.createCustomDirectory(library.id, folder, sync));
      setName('');
      await read();
    });
  };

  const switchSync = (path, value) =>
    action.run(async () => {
      offerSnapshot(await brain.setDirectorySync(library.id, path, value));
      await read();
    });

  return (
    <Dialog title={tr('目录管理')} onClose={onClose} wide>
      <h3>
        {tr('标准目录')} · {categoryText(library.category)}
      </h3>
      {layout.length === 0 ? (
        <p className="footnote">{tr('自定义资料没有标准目录。')}</p>
      ) : (
        <>
          <ul className="set-compact set-layout">
            {layout.map(([folder, purpose]) => (
              <li key={folder}>
                <span className="mono">{folder}</span> · {tr(purpose)}
              </li>
            ))}
          </ul>
          <div className="set-actions">
            <button type="button" className="btn" disabled={action.busy || initialised} onClick={initialise}>
              {initialised ? tr('标准目录已启用') : tr('初始化标准目录')}
            </button>
          </div>
        </>
      )}
      <h3>{tr('自定义文件夹')}</h3>
      <form className="set-inline" onSubmit={create}>
        <Field label={tr('文件夹名称')}>
          <input value={name} maxLength={NAME_LIMIT} onChange={(event) => setName(cut(event.target.value, NAME_LIMIT))} />
        </Field>
        <label className="set-check">
          <input type="checkbox" checked={sync} onChange={(event) => setSync(event.target.checked)} />
          {tr('参与同步')}
        </label>
        <button type="submit" className="btn" disabled={action.busy}>
          {tr('新建文件夹')}
        </button>
      </form>
      <h3>{tr('同步范围')}</h3>
      <ErrorLine error={load.error} />
      <ul className="set-list">
        {(folders ?? []).map((folder) => (
          <li key={folder.path} className="set-library-row">
            <span>
              <span className="mono">{folder.path}</span>
              {folder.custom && <span className="badge">{tr('自定义')}</span>}
              {folder.sync !== false && excludedByRules(library, folder.path) && (
                <span className="badge amber">{tr('已开启，但被排除规则跳过')}</span>
              )}
            </span>
            <Switch
              checked={folder.sync !== false}
              disabled={action.busy}
              onChange={(value) => switchSync(folder.path, value)}
              label={tr('同步')}
            />
          </li>
        ))}
      </ul>
      <ErrorLine error={action.error} />
    </Dialog>
  );
}
