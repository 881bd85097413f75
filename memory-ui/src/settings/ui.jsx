// Small building blocks of the settings screens: an action with its busy state and its failure
// shown in place, dialogs that live in the page's history, sections and fields.
import {useCallback, useEffect, useRef, useState} from 'react';
import {errorText, tr} from '../i18n.js';
import {Dialog as SharedDialog} from '../components/Dialog.jsx';
import {focusKeeper} from '../components/focusKeeper.js';
import {navigate} from '../router.js';

// One action at a time per place; its failure stays beside it until the next attempt.
export function useAction() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(null);
  const running = useRef(false);
  const run = useCallback(async (work) => {
    if (running.current) return undefined;
    running.current = true;
    setBusy(true);
    setError(null);
    try {
      return await work();
    } catch (failure) {
      setError(failure);
      return undefined;
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);
  const clear = useCallback(() => setError(null), []);
  return {busy, error, run, fail: setError, clear};
}

// A list read whose newest request alone may land: `read(...args)` asks again and an answer to
// an older request (or one after unmount) is dropped.
export function useNewest(load) {
  const [state, setState] = useState({value: null, error: null, loading: false});
  const sequence = useRef(0);
  const loader = useRef(load);
  loader.current = load;
  useEffect(
    () => () => {
      sequence.current += 1;
    },
    [],
  );
  const read = useCallback(async (...args) => {
    const mine = ++sequence.current;
    setState((held) => ({...held, loading: true}));
    try {
      const value = await loader.current(...args);
      if (mine === sequence.current) setState({value, error: null, loading: false});
    } catch (error) {
      if (mine === sequence.current) setState((held) => ({...held, error, loading: false}));
    }
  }, []);
  return {...state, read};
}

export function ErrorLine({error}) {
  if (error === null || error === undefined) return null;
  return (
    <p className="message error" role="alert">
      {errorText(error)}
    </p>
  );
}

// The settings screens' dialogs name their wider size by a flag.
export function Dialog({wide = false, ...rest}) {
  return <SharedDialog size={wide ? 'wide' : ''} {...rest} />;
}

// A dialog's footer: Cancel, then the confirming button, which submits the form whose id is
// `form`, or else runs `onConfirm`.
export function DialogFooter({form, onConfirm, label, disabled = false, danger = false, onCancel}) {
  return (
    <>
      <button type="button" className="btn" onClick={onCancel}>
        {tr('取消')}
      </button>
      <button
        type={form ? 'submit' : 'button'}
        form={form}
        className={danger ? 'btn danger' : 'btn primary'}
        disabled={disabled}
        onClick={onConfirm}
      >
        {label}
      </button>
    </>
  );
}

// A folder chosen through the service's chooser: its path, read-only, and the button that asks
// (then whatever else `children` adds).
export function FolderPicker({path, placeholder, chooseLabel, choosing, onChoose, children}) {
  return (
    <span className="set-picker">
      <input value={path} readOnly placeholder={placeholder ?? tr('请选择文件夹')} />
      <button type="button" className="btn" disabled={choosing} onClick={onChoose}>
        {chooseLabel ?? tr('选择', 'Choose')}
      </button>
      {children}
    </span>
  );
}

// A section holds the keyboard focus while a control of it cannot (busy, or gone in a redraw).
export function Section({title, note, actions, children, className = ''}) {
  return (
    <section {...focusKeeper} className={['card', 'set-section', className].filter(Boolean).join(' ')}>
      {(title || actions) && (
        <header className="set-section-head">
          <div>
            {title && <h2>{title}</h2>}
            {note && <p className="footnote">{note}</p>}
          </div>
          {actions && <div className="set-actions">{actions}</div>}
        </header>
      )}
      {children}
    </section>
  );
}

// A labelled control: the control sits inside its label.
export function Field({label, hint, children}) {
  return (
    <label className="set-field">
      <span className="set-label">{label}</span>
      {children}
      {hint && <span className="footnote">{hint}</span>}
    </label>
  );
}

export function Switch({checked, onChange, label, disabled = false}) {
  return (
    <label className={disabled ? 'set-switch is-disabled' : 'set-switch'}>
      <input
        type="checkbox"
        role="switch"
        checked={Boolean(checked)}
        disabled={disabled}
        onChange={(event) => onChange(event.target.checked)}
      />
      <span className="set-switch-track" aria-hidden="true" />
      <span>{label}</span>
    </label>
  );
}

// Where a listing stands: its root, then each folder on the way, each a way back to itself.
// `onEnter` takes a folder's path ('' for the root).
export function Crumbs({root, crumbs, onEnter}) {
  return (
    <nav className="set-crumbs" aria-label={tr('位置')}>
      <button type="button" className="link" onClick={() => onEnter('')}>
        {root}
      </button>
      {crumbs.map((part, index) => (
        <span key={index}>
          {' / '}
          <button type="button" className="link" onClick={() => onEnter(crumbs.slice(0, index + 1).join('/'))}>
            {part}
          </button>
        </span>
      ))}
    </nav>
  );
}

// The search box of a listing's toolbar.
export function SearchField({value, placeholder, onChange}) {
  return (
    <input
      className="set-search"
      type="search"
      value={value}
      placeholder={placeholder}
      onChange={(event) => onChange(event.target.value)}
    />
  );
}

// The way back from a sub-page.
export function BackToSettings() {
  return (
    <button type="button" className="link set-back" onClick={() => navigate('settings')}>
      {tr('‹ 返回设置')}
    </button>
  );
}

export function SubPage({title, subtitle, actions, children}) {
  return (
    <section className="page set-page">
      <BackToSettings />
      <div className="heading">
        <div>
          <h1 tabIndex={-1}>{title}</h1>
          {subtitle && <p className="set-subtitle">{subtitle}</p>}
        </div>
        {actions && <div className="set-actions">{actions}</div>}
      </div>
      {children}
    </section>
  );
}

// A percentage from done and total, bounded to 0–100; null without a total.
export function percentOf(done, total) {
  const all = Number(total);
  if (!Number.isFinite(all) || all <= 0) return null;
  const part = Number(done);
  const value = Math.round(((Number.isFinite(part) ? part : 0) / all) * 100);
  return Math.min(100, Math.max(0, value));
}

export function ProgressBar({done, total, label}) {
  const percent = percentOf(done, total);
  return (
    <div
      className={percent === null ? 'set-progress is-indeterminate' : 'set-progress'}
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percent ?? undefined}
    >
      <span className="set-progress-bar" style={percent === null ? undefined : {width: `${percent}%`}} />
    </div>
  );
}
