// The app lock's settings: turning it on and off, changing the PIN, the idle time, locking now.
import {useState} from 'react';
import {brain} from '../bridge.js';
import {lockErrorText, tr} from '../i18n.js';
import {offerLockState, useAppLock} from '../lock/appLock.js';
import {PinField} from '../lock/PinField.jsx';
import {RecoveryCode} from '../lock/RecoveryCode.jsx';
import {Dialog, DialogFooter, Section, useAction} from './ui.jsx';

const IDLE_CHOICES = Object.freeze([0, 5, 15, 30]);

function LockError({error}) {
  if (error === null || error === undefined) return null;
  return (
    <p className="message error" role="alert">
      {lockErrorText(error)}
    </p>
  );
}

function takeState(answer) {
  if (answer && typeof answer === 'object' && 'locked' in answer) offerLockState(answer);
}

// kind: "setup" (turn on), "change" (new PIN), "disable" or "idle".
function LockDialog({kind, state, onClose}) {
  const enabled = Boolean(state?.enabled);
  const [currentPin, setCurrentPin] = useState('');
  const [pin, setPin] = useState('');
  const [confirmPin, setConfirmPin] = useState('');
  const [idleMinutes, setIdleMinutes] = useState(() =>
    IDLE_CHOICES.includes(Number(state?.idleMinutes)) ? Number(state.idleMinutes) : enabled ? 0 : 15,
  );
  const [recoveryCode, setRecoveryCode] = useState(null);
  const action = useAction();
  const asksCurrent = enabled;
  const asksNew = kind === 'setup' || kind === 'change';
  const asksIdle = kind === 'setup' || kind === 'idle';

  const ready =
    (!asksCurrent || currentPin.length === 4) && (!asksNew || (pin.length === 4 && confirmPin.length === 4));

  const submit = (event) => {
    event.preventDefault();
    action.run(async () => {
      if (kind === 'disable') {
        takeState(await brain.disableAppLock(currentPin));
        onClose();
      } else if (kind === 'idle') {
        takeState(await brain.setAppLockIdle({pin: currentPin, idleMinutes}));
        onClose();
      } else {
        const request = {pin, confirmPin};
        if (enabled) request.currentPin = currentPin;
        request.idleMinutes = kind === 'change' ? Number(state?.idleMinutes ?? 0) : idleMinutes;
        const answer = await brain.setupAppLock(request);
        takeState(answer?.state);
        setRecoveryCode(answer?.recoveryCode ?? '');
      }
    });
  };

  const titles = {setup: '启用应用锁', change: '修改 PIN', disable: '关闭应用锁', idle: '自动锁定'};

  if (recoveryCode !== null) {
    return (
      <Dialog title={tr(titles[kind])} onClose={onClose}>
        <RecoveryCode code={recoveryCode} onDone={onClose} />
      </Dialog>
    );
  }

  return (
    <Dialog
      title={tr(titles[kind])}
      onClose={onClose}
      footer={
        <DialogFooter
          form="set-lock"
          label={kind === 'disable' ? tr('关闭应用锁') : tr('保存')}
          disabled={!ready || action.busy}
          danger={kind === 'disable'}
          onCancel={onClose}
        />
      }
    >
      <form id="set-lock" className="set-form" onSubmit={submit}>
        {asksCurrent && <PinField label={tr('当前 PIN')} value={currentPin} onChange={setCurrentPin} autoFocus />}
        {asksNew && (
          <>
            <PinField label={tr('新的四位 PIN')} value={pin} onChange={setPin} autoFocus={!asksCurrent} />
            <PinField label={tr('再次输入 PIN')} value={confirmPin} onChange={setConfirmPin} />
            <p className="footnote">{tr('保存后会生成新的恢复码，请立即保存。')}</p>
          </>
        )}
        {asksIdle && (
          <div className="set-row">
            <span className="set-label">{tr('自动锁定')}</span>
            <div className="segmented" role="group" aria-label={tr('自动锁定')}>
              {IDLE_CHOICES.map((minutes) => (
                <button
                  key={minutes}
                  type="button"
                  aria-pressed={idleMinutes === minutes}
                  onClick={() => setIdleMinutes(minutes)}
                >
                  {minutes === 0 ? tr('关闭', 'Off') : tr('{0} 分钟', null, minutes)}
                </button>
              ))}
            </div>
          </div>
        )}
        <LockError error={action.error} />
      </form>
    </Dialog>
  );
}

export function AppLockSection() {
  const {state} = useAppLock();
  const [dialog, setDialog] = useState(null);
  const action = useAction();
  const enabled = Boolean(state?.enabled);
  const idle = Number(state?.idleMinutes ?? 0);

  const lockNow = () => action.run(async () => takeState(await brain.lockApp()));

  return (
    <Section title={tr('应用锁')} note={enabled ? tr('已启用') : tr('未启用')}>
      <p>
        {idle > 0
          ? tr('电脑闲置 {0} 分钟后自动锁定。', null, idle)
          : tr('自动锁定已关闭；启用应用锁后重新打开应用需要 PIN。')}
      </p>
      <div className="set-actions">
        {enabled ? (
          <>
            <button type="button" className="btn" disabled={action.busy} onClick={lockNow}>
              {tr('立即锁定')}
            </button>
            <button type="button" className="btn" onClick={() => setDialog('change')}>
              {tr('修改 PIN')}
            </button>
            <button type="button" className="btn" onClick={() => setDialog('idle')}>
              {tr('自动锁定')}
            </button>
            <button type="button" className="btn danger" onClick={() => setDialog('disable')}>
              {tr('关闭应用锁')}
            </button>
          </>
        ) : (
          <button type="button" className="btn primary" disabled={!state} onClick={() => setDialog('setup')}>
            {tr('启用应用锁')}
          </button>
        )}
      </div>
      <LockError error={action.error} />
      {dialog && <LockDialog kind={dialog} state={state} onClose={() => setDialog(null)} />}
    </Section>
  );
}
