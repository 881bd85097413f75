// A modal dialog. While it is open it has an entry in the page's history, so the back gesture
// closes it; Escape (when it is the top dialog) and the close button ask `onClose` too.
import {tr} from '../i18n.js';
import {useDialogLayer} from './dialogLayers.js';

export function Dialog({title, onClose, children, footer = null, size = '', className = ''}) {
  useDialogLayer(onClose);
  return (
    <div className="dialog-backdrop">
      <div
        className={['dialog', size, className].filter(Boolean).join(' ')}
        role="dialog"
        aria-modal="true"
        aria-label={title}
      >
        <header className="dialog-head">
          <h2>{title}</h2>
          <button type="button" className="link close" onClick={onClose} aria-label={tr('关闭')}>
            ×
          </button>
        </header>
        <div className="dialog-body">{children}</div>
        {footer && <footer className="dialog-foot">{footer}</footer>}
      </div>
    </div>
  );
}
