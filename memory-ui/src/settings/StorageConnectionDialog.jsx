// Adding or editing a storage connection: a folder (a removable disk, best) or object storage,
// for backups; in test mode also a test connection.
import {useState} from 'react';
import {brain} from '../bridge.js';
import {tr} from '../i18n.js';
import {useNotices} from '../notices.jsx';
import {offerSnapshot} from '../snapshot.js';
import {cut, newId} from './model.js';
import {Dialog, ErrorLine, Field, FolderPicker, DialogFooter, useAction} from './ui.jsx';

const NAME_LIMIT = 80;
export const BACKUP_PREFIX = 'recallory-backups/my-workspace/';
export const TEST_PREFIX = 'recallory-test/my-first-test/';
// The one object store this computer reaches: the memory service's own, under this address.
// Any other endpoint, and none, is refused when the connection is saved or used.
export const LOCAL_STORE_ENDPOINT = 'https://oss.standin.localhost';

function initialForm(profile, purpose) {
  if (profile) {
    return {
      id: profile.id,
      name: profile.name ?? '',
      target: profile.scope === 'test' ? 'test' : profile.kind === 'local' ? 'local' : 'oss',
      localRoot: profile.localRoot ?? '',
      region: profile.region || 'oss-cn-shenzhen',
      endpoint: profile.endpoint ?? '',
      bucket: profile.bucket ?? '',
      prefix: profile.prefix ?? '',
      accessKeyId: '',
      accessKeySecret: '',
    };
  }
  const test = purpose === 'test';
  return {
    id: newId(),
    name: test ? '' : tr('我的云端备份'),
    target: test ? 'test' : 'oss',
    localRoot: '',
    region: 'oss-cn-shenzhen',
    endpoint: '',
    bucket: '',
    prefix: test ? TEST_PREFIX : BACKUP_PREFIX,
    accessKeyId: '',
    accessKeySecret: '',
  };
}

// The refusal of a form, or null.
export function checkConnection(form, hasCredentials) {
  if (!form.name.trim()) return '请填写连接名称。';
  if (form.target === 'local') return form.localRoot.trim() ? null : '请选择备份位置。';
  if (!form.region.trim() || !form.bucket.trim()) return '请填写地域和 Bucket。';
  const keys = form.accessKeyId.trim() && form.accessKeySecret.trim();
  if (!keys && !hasCredentials) return '请填写 AccessKey ID 和 AccessKey Secret。';
  const prefix = form.prefix.trim();
  if (form.target === 'test' && !prefix.startsWith('recallory-test/')) return '测试连接的前缀必须以 recallory-test/ 开头。';
  if (form.target === 'oss' && prefix && !prefix.startsWith('recallory-backups/')) {
    return '备份前缀必须位于 recallory-backups/ 下。';
  }
  return null;
}

// The argument of `saveProfile`.
export function connectionRequest(form) {
  const scope = form.target === 'test' ? 'test' : 'backup';
  let prefix = form.prefix.trim();
  if (scope === 'backup' && !prefix) prefix = BACKUP_PREFIX;
  const request = {
    id: form.id,
    name: form.name.trim(),
    kind: form.target === 'local' ? 'local' : 'oss',
    scope,
    localRoot: form.localRoot.trim(),
    region: form.region.trim(),
    endpoint: form.endpoint.trim(),
    bucket: form.bucket.trim(),
    prefix,
  };
  const keyId = form.accessKeyId.trim();
  const secret = form.accessKeySecret.trim();
  if (keyId) request.accessKeyId = keyId;
  if (secret) request.accessKeySecret = secret;
  return request;
}

// purpose: "backup" or "test" for a new connection; `profile` when editing.
export function StorageConnectionDialog({profile = null, purpose = 'backup', onClose, onSaved}) {
  const {notify} = useNotices();
  const [form, setForm] = useState(() => initialForm(profile, purpose));
  const save = useAction();
  const choose = useAction();
  const set = (changes) => setForm((held) => ({...held, ...changes}));
  const editing = Boolean(profile);
  const hasCredentials = Boolean(profile?.hasCredentials);

  const chooseFolder = () =>
    choose.run(async () => {
      const path = await brain.chooseDirectory();
      if (typeof path === 'string' && path) set({localRoot: path});
    });

  const submit = (event) => {
    event.preventDefault();
    save.run(async () => {
      const refusal = checkConnection(form, hasCredentials);
      if (refusal) throw refusal;
      const answer = await brain.saveProfile(connectionRequest(form));
      offerSnapshot(answer);
      set({accessKeyId: '', accessKeySecret: ''});
      notify(tr('存储连接已保存'));
      await onSaved?.(form.id, answer);
      onClose();
    });
  };

  return (
    <Dialog
      title={editing ? tr('编辑存储连接') : tr('添加存储连接')}
      onClose={onClose}
      footer={<DialogFooter form="set-connection" label={tr('保存连接')} disabled={save.busy} onCancel={onClose} />}
    >
      <form id="set-connection" className="set-form" onSubmit={submit} autoComplete="off">
        <Field label={tr('连接名称')}>
          <input
            value={form.name}
            maxLength={NAME_LIMIT}
            placeholder={tr('例如：我的深圳备份')}
            onChange={(event) => set({name: cut(event.target.value, NAME_LIMIT)})}
          />
        </Field>
        {form.target !== 'test' && (
          <div className="segmented" role="group" aria-label={tr('备份位置')}>
            <button
              type="button"
              aria-pressed={form.target === 'oss'}
              disabled={editing}
              onClick={() => set({target: 'oss'})}
            >
              {tr('阿里云 OSS（异地云端）')}
            </button>
            <button
              type="button"
              aria-pressed={form.target === 'local'}
              disabled={editing}
              onClick={() => set({target: 'local'})}
            >
              {tr('本地文件夹或移动硬盘')}
            </button>
          </div>
        )}
        {form.target === 'local' ? (
          <>
            <Field label={tr('备份位置')} hint={tr('备份会保存在所选文件夹的“Cairn Backups”子文件夹里。')}>
              <FolderPicker path={form.localRoot} choosing={choose.busy} onChoose={chooseFolder} />
            </Field>
            <ErrorLine error={choose.error} />
          </>
        ) : (
          <>
            <div className="two">
              <Field label={tr('地域（Region）')}>
                <input value={form.region} onChange={(event) => set({region: event.target.value})} />
              </Field>
              <Field label="Bucket">
                <input value={form.bucket} onChange={(event) => set({bucket: event.target.value})} />
              </Field>
            </div>
            <Field label={tr('访问域名')} hint={tr('本机只能连接本机对象存储，请填写 {0}。', null, LOCAL_STORE_ENDPOINT)}>
              <input
                value={form.endpoint}
                placeholder={LOCAL_STORE_ENDPOINT}
                onChange={(event) => set({endpoint: event.target.value})}
              />
            </Field>
            <Field
              label={tr('路径前缀（可选）')}
              hint={form.target === 'test' ? tr('测试前缀须以 recallory-test/ 开头。') : tr('备份保存在 recallory-backups/ 下。')}
            >
              <input value={form.prefix} onChange={(event) => set({prefix: event.target.value})} />
            </Field>
            <div className="two">
              <Field label="AccessKey ID">
                <input
                  value={form.accessKeyId}
                  autoComplete="off"
                  placeholder={hasCredentials ? tr('已保存，留空则保持不变') : ''}
                  onChange={(event) => set({accessKeyId: event.target.value})}
                />
              </Field>
              <Field label="AccessKey Secret">
                <input
                  type="password"
                  value={form.accessKeySecret}
                  autoComplete="new-password"
                  placeholder={hasCredentials ? tr('已保存，留空则保持不变') : ''}
                  onChange={(event) => set({accessKeySecret: event.target.value})}
                />
              </Field>
            </div>
          </>
        )}
        <ErrorLine error={save.error} />
      </form>
    </Dialog>
  );
}
