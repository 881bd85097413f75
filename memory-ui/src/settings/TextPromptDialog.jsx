// A small dialog that asks for a text (or only for a confirmation) and runs an action with it.
// A failure keeps the dialog open with its message.
import {useState} from 'react';
import {tr} from '../i18n.js';
import {Dialog, ErrorLine, DialogFooter, useAction} from './ui.jsx';

// field: {label, initial, required, maxLength} or null for a plain confirmation.
export function TextPromptDialog({title, description, field = null, confirmLabel, danger = false, onConfirm, onClose}) {
  const [text, setText] = useState(field?.initial ?? '');
  const action = useAction();
  const missing = Boolean(field?.required) && !text.trim();

  const submit = (event) => {
    event.preventDefault();
    action.run(async () => {
      await onConfirm(text);
      onClose();
    });
  };

  return (
    <Dialog
      title={title}
      onClose={onClose}
      footer={
        <DialogFooter
          form="set-prompt"
          label={confirmLabel ?? tr('确定')}
          disabled={missing || action.busy}
          danger={danger}
          onCancel={onClose}
        />
      }
    >
      <form id="set-prompt" className="set-form" onSubmit={submit}>
        {description && <p>{description}</p>}
        {field && (
          <label className="set-field">
            <span className="set-label">{field.label}</span>
            <input
              value={text}
              maxLength={field.maxLength}
              autoFocus
              onChange={(event) => setText(event.target.value)}
            />
          </label>
        )}
        <ErrorLine error={action.error} />
      </form>
    </Dialog>
  );
}
