// The add-library dialog. Outside test mode it asks only for a name and a folder; in test mode
// also for the use, the category, the connection and, for a test library, whether to join a
// library that already exists in the cloud.
import {useState} from 'react';
import {brain} from '../bridge.js';
import {tr} from '../i18n.js';
import {useNotices} from '../notices.jsx';
import {useSnapshot} from '../snapshot.js';
import {closeAddLibrary} from './addLibrary.js';
import {createLibraryFrom} from './libraryCreation.js';
import {StorageConnectionDialog} from './StorageConnectionDialog.jsx';
import {CATEGORIES, categoryText, cut, lastPathElement, profiles, TEST_SYNC_MODE} from './model.js';
import {Dialog, ErrorLine, Field, FolderPicker, DialogFooter, useAction} from './ui.jsx';

const NAME_LIMIT = 80;

const USES = Object.freeze([
  ['local', '仅本地使用（无需云连接）'],
  ['backup', '本地文件并备份到存储连接'],
  [TEST_SYNC_MODE, '隔离测试 · 双向同步'],
]);

export function AddLibraryDialog() {
  const {snapshot} = useSnapshot();
  const {notify} = useNotices();
  const testMode = Boolean(snapshot?.testMode);
  const [form, setForm] = useState({
    name: '',
    localPath: '',
    syncMode: 'local',
    category: 'brain',
    profileId: '',
    join: false,
    cloudLibraryId: '',
    initialize: true,
  });
  const [cloud, setCloud] = useState(null);
  const [addingConnection, setAddingConnection] = useState(false);
  const choose = useAction();
  const submit = useAction();
  const discover = useAction();
  const set = (changes) => setForm((held) => ({...held, ...changes}));

  const test = form.syncMode !== 'local' && form.syncMode !== 'backup';
  const connections = profiles(snapshot).filter((profile) => (test ? profile.scope === 'test' : profile.scope === 'backup'));

  const chooseFolder = () =>
    choose.run(async () => {
      const path = await brain.chooseDirectory();
      if (typeof path !== 'string' || !path) return;
      setForm((held) => ({
        ...held,
        localPath: path,
        name: held.name.trim() ? held.name : cut(lastPathElement(path), NAME_LIMIT),
      }));
    });

  const findCloudLibraries = (profileId) =>
    discover.run(async () => {
      setCloud(null);
      const answer = await brain.listCloudLibraries(profileId);
      setCloud(answer?.libraries ?? []);
    });

  const send = (event) => {
    event.preventDefault();
    submit.run(async () => {
      await createLibraryFrom(form, snapshot, {notify});
      closeAddLibrary();
    });
  };

  return (
    <Dialog
      title={tr('添加资料库')}
      onClose={closeAddLibrary}
      footer={
        <DialogFooter
          form="set-add-library"
          label={submit.busy ? tr('正在添加…') : tr('添加资料库')}
          disabled={submit.busy || !snapshot}
          onCancel={closeAddLibrary}
        />
      }
    >
      <form id="set-add-library" className="set-form" onSubmit={send}>
        <Field label={tr('资料库名称')}>
          <input
            value={form.name}
            maxLength={NAME_LIMIT}
            placeholder={tr('例如：我的第二大脑')}
            onChange={(event) => set({name: event.target.value})}
          />
        </Field>
        <Field label={tr('本地文件夹')}>
          <FolderPicker path={form.localPath} choosing={choose.busy} onChoose={chooseFolder} />
        </Field>
        <ErrorLine error={choose.error} />
        {testMode && (
          <>
            <Field label={tr('用途')}>
              <select
                value={form.syncMode}
                onChange={(event) => {
                  set({syncMode: event.target.value, profileId: '', join: false, cloudLibraryId: ''});
                  setCloud(null);
                }}
              >
                {USES.map(([value, label]) => (
                  <option key={value} value={value}>
                    {tr(label)}
                  </option>
                ))}
              </select>
            </Field>
            <Field label={tr('资料类别')}>
              <select value={form.category} onChange={(event) => set({category: event.target.value})}>
                {CATEGORIES.map((category) => (
                  <option key={category} value={category}>
                    {categoryText(category)}
                  </option>
                ))}
              </select>
            </Field>
            {form.syncMode !== 'local' && (
              <Field label={test ? tr('测试连接') : tr('存储连接')}>
                <select
                  value={form.profileId}
                  onChange={(event) => {
                    set({profileId: event.target.value, cloudLibraryId: ''});
                    setCloud(null);
                  }}
                >
                  <option value="">{tr('请选择')}</option>
                  {connections.map((profile) => (
                    <option key={profile.id} value={profile.id}>
                      {profile.name}
                    </option>
                  ))}
                </select>
              </Field>
            )}
            {test && (
              <div>
                <button type="button" className="btn small" onClick={() => setAddingConnection(true)}>
                  {tr('添加测试连接')}
                </button>
              </div>
            )}
            {test && (
              <div className="segmented" role="group" aria-label={tr('云端库')}>
                <button type="button" aria-pressed={!form.join} onClick={() => set({join: false})}>
                  {tr('新建资料库')}
                </button>
                <button
                  type="button"
                  aria-pressed={form.join}
                  disabled={!form.profileId}
                  onClick={() => {
                    set({join: true});
                    findCloudLibraries(form.profileId);
                  }}
                >
                  {tr('加入已有云端库')}
                </button>
              </div>
            )}
            {test && form.join && (
              <Field label={tr('已有云端库')}>
                <select value={form.cloudLibraryId} onChange={(event) => set({cloudLibraryId: event.target.value})}>
                  <option value="">{cloud === null ? tr('正在读取…') : tr('请选择')}</option>
                  {(cloud ?? []).map((library) => (
                    <option key={library.id} value={library.id}>
                      {library.name}
                    </option>
                  ))}
                </select>
              </Field>
            )}
            <ErrorLine error={discover.error} />
            {test && !form.join && form.category !== 'custom' && (
              <label className="set-check">
                <input
                  type="checkbox"
                  checked={form.initialize}
                  onChange={(event) => set({initialize: event.target.checked})}
                />
                {tr('初始化标准目录')}
              </label>
            )}
          </>
        )}
        <ErrorLine error={submit.error} />
      </form>
      {addingConnection && (
        <StorageConnectionDialog
          purpose="test"
          onClose={() => setAddingConnection(false)}
          onSaved={(profileId) => {
            set({profileId, join: false, cloudLibraryId: ''});
            setCloud(null);
          }}
        />
      )}
    </Dialog>
  );
}
