// Importing files or pasted text into the default library, after a preview.
import {useState} from 'react';
import {brain} from '../bridge.js';
import {tr} from '../i18n.js';
import {formatSize} from '../format.js';
import {useNotices} from '../notices.jsx';
import {bumpRefresh, requestSnapshot, useSnapshot} from '../snapshot.js';
import {defaultDestination} from './model.js';
import {ErrorLine, Section, useAction} from './ui.jsx';

export const PRIVATE_PASTE = '这段内容带有私密标记，没有导入。';

// How many items of a preview would be imported and how many are already there.
export function previewCounts(preview) {
  const items = preview?.items ?? [];
  return {
    toImport: items.filter((item) => item.action !== 'duplicate').length,
    present: items.filter((item) => item.action === 'duplicate').length,
    skippedPrivate: Number(preview?.skippedPrivate ?? 0) || 0,
  };
}

export function importedText(answer) {
  return tr(
    '导入完成：新增 {0}，更新 {1}，重复 {2}，私密内容略过 {3}。',
    null,
    answer?.added ?? 0,
    answer?.updated ?? 0,
    answer?.duplicates ?? 0,
    answer?.skippedPrivate ?? 0,
  );
}

export function FileImport() {
  const {snapshot} = useSnapshot();
  const {notify} = useNotices();
  const [preview, setPreview] = useState(null);
  const [pasting, setPasting] = useState(false);
  const [text, setText] = useState('');
  const action = useAction();
  const destination = defaultDestination(snapshot);

  const chooseFiles = () =>
    action.run(async () => {
      if (!destination) throw '请先添加本地资料库。';
      const files = await brain.chooseImportFiles();
      if (!Array.isArray(files) || files.length === 0) return;
      setPreview(await brain.previewImport({libraryId: destination.id, project: '', format: 'auto', files}));
    });

  const execute = () =>
    action.run(async () => {
      const answer = await brain.executeImport(preview.id);
      setPreview(null);
      bumpRefresh();
      if (preview.package) {
        await requestSnapshot();
        notify(tr('资料包已导入为新的资料库。'));
      } else {
        notify(importedText(answer));
      }
    });

  const importText = () =>
    action.run(async () => {
      if (!destination) throw '请先添加本地资料库。';
      if (!text.trim()) throw '请先粘贴要导入的文字。';
      const checked = await brain.previewImport({
        libraryId: destination.id,
        project: '',
        format: 'markdown',
        text,
        title: '粘贴的内容',
      });
      if (!(checked?.items ?? []).length) throw PRIVATE_PASTE;
      const answer = await brain.executeImport(checked.id);
      setText('');
      bumpRefresh();
      notify(importedText(answer));
    });

  const counts = previewCounts(preview);

  return (
    <Section title={tr('导入文件')} note={destination ? tr('导入到：{0}', null, destination.name) : null}>
      <div className="set-actions">
        <button type="button" className="btn" disabled={action.busy || !snapshot} onClick={chooseFiles}>
          {tr('选择文件')}
        </button>
        <button type="button" className="link" onClick={() => setPasting((held) => !held)}>
          {tr('或者粘贴文字')}
        </button>
      </div>
      {preview && (
        <div className="set-preview">
          {preview.package ? (
            <>
              <p>
                {tr('资料包，共 {0}，将恢复为一个新的资料库文件夹。', null, formatSize(preview.bytes))}
              </p>
              <ul className="set-compact">
                {(preview.items ?? []).map((item, index) => (
                  <li key={index}>{item.title}</li>
                ))}
              </ul>
            </>
          ) : (
            <p>
              {tr(
                '将导入 {0} 项；已存在 {1} 项；私密内容略过 {2} 项。',
                null,
                counts.toImport,
                counts.present,
                counts.skippedPrivate,
              )}
            </p>
          )}
          <div className="set-actions">
            <button
              type="button"
              className="btn primary"
              disabled={action.busy || (!preview.package && counts.toImport === 0)}
              onClick={execute}
            >
              {tr('导入')}
            </button>
            <button type="button" className="btn" disabled={action.busy} onClick={() => setPreview(null)}>
              {tr('取消')}
            </button>
          </div>
        </div>
      )}
      {pasting && (
        <div className="set-form">
          <textarea
            rows={5}
            value={text}
            aria-label={tr('粘贴的内容')}
            placeholder={tr('粘贴 Markdown 或纯文字')}
            onChange={(event) => setText(event.target.value)}
          />
          <div className="set-actions">
            <button type="button" className="btn primary" disabled={action.busy || !text.trim()} onClick={importText}>
              {tr('导入文字')}
            </button>
          </div>
        </div>
      )}
      <ErrorLine error={action.error} />
    </Section>
  );
}
