// A modal dialog. While it is open it has an entry in the page's history, so the back gesture
// closes it; Escape (when it is the top dialog) and the close button ask `onClose` too. It holds
// the keyboard focus while open and gives it back to its opener once closed (dialogFocus.js).
import {useRef} from 'react';
import {tr} from '../i18n.js';
import {useDialogFocus} from './dialogFocus.js';
import {useDialogLayer} from './dialogLayers.js';

export function Dialog({title, onClose, children, footer = null, size = '', className = ''}) {
  const element = useRef(null);
  const isTop = useDialogLayer(onClose, element);
  const onFocus = useDialogFocus(element, isTop);
  return (
    <div className="dialog-backdrop">
      <div
        ref={element}
        className={['dialog', size, className].filter(Boolean).join(' ')}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        onFocus={onFocus}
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
