// A quick look at one file: text as text, a picture as a picture, anything else to open locally.
import {useEffect, useState} from 'react';
import {brain} from '../bridge.js';
import {tr} from '../i18n.js';
import {Dialog, ErrorLine, useAction} from './ui.jsx';

// Only pictures carried in the answer itself are shown; any other address is not loaded.
export function safeImageSource(content) {
  const text = String(content ?? '');
  return /^data:image\/(png|jpeg|gif|webp|bmp|svg\+xml);/i.test(text) || text.startsWith('blob:') ? text : null;
}

export function FilePreviewDialog({libraryId, entry, onClose, onOpenLocally}) {
  const [preview, setPreview] = useState(null);
  const load = useAction();

  useEffect(() => {
    load.run(async () => setPreview(await brain.readPreview(libraryId, entry.path)));
  }, [libraryId, entry.path, load.run]);

  const image = preview?.type === 'image' ? safeImageSource(preview.content) : null;

  return (
    <Dialog title={tr('文件预览')} onClose={onClose} wide>
      <p className="mono">{entry.path}</p>
      <ErrorLine error={load.error} />
      {preview?.type === 'text' && <pre className="set-preview-text">{String(preview.content ?? '')}</pre>}
      {image && <img className="set-preview-image" src={image} alt={entry.name} />}
      {preview && !(preview.type === 'text' || image) && (
        <div className="empty">
          <p>{tr('此格式暂不支持预览，请在本机打开。')}</p>
          {onOpenLocally && (
            <button type="button" className="btn" onClick={onOpenLocally}>
              {tr('本地打开')}
            </button>
          )}
        </div>
      )}
    </Dialog>
  );
}
