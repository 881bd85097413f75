// Stands in for the whole application while the lock state is unknown or locked.
import {useEffect, useState} from 'react';
import {brain} from '../bridge.js';
import {errorText, lockErrorText, tr} from '../i18n.js';
import {leaveFor} from '../navigation.js';
import {offerLockState, retrySeconds} from './appLock.js';
import {PinField} from './PinField.jsx';
import {RecoveryCode} from './RecoveryCode.jsx';

// Seconds left before another attempt, updated on each whole second of the wait, so the
// button comes back exactly when the wait is over.
function useCountdown(retryAfter) {
  const [seconds, setSeconds] = useState(() => retrySeconds(retryAfter));
  useEffect(() => {
    let timer = 0;
    const tick = () => {
      const left = retrySeconds(retryAfter);
      setSeconds(left);
      if (left === 0) return;
      const at = typeof retryAfter === 'number' ? retryAfter : Date.parse(retryAfter);
      const delay = (at - Date.now()) % 1000 || 1000;
      timer = window.setTimeout(tick, delay);
    };
    tick();
    return () => window.clearTimeout(timer);
  }, [retryAfter]);
  return seconds;
}

// The wait before another attempt, while there is one.
function WaitLine({seconds}) {
  if (seconds <= 0) return null;
  return <p className="message warning">{tr('请在 {0} 秒后重试。', null, seconds)}</p>;
}

function UnlockForm({state, onForgot}) {
  const [pin, setPin] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(null);
  const wait = useCountdown(state.retryAfter);

  const unlock = async (event) => {
    event.preventDefault();
    if (pin.length !== 4 || wait > 0 || busy) return;
    setBusy(true);
    setError(null);
    try {
      offerLockState(await brain.unlockApp(pin));
    } catch (failure) {
      setError(failure);
      setPin('');
    } finally {
      setBusy(false);
    }
  };

  return (
    <form className="lock-form" onSubmit={unlock}>
      <h1>{tr('暂时离开，安心回来')}</h1>
      <p className="secondary">{tr('已授权的 AI 和后台备份继续运行。')}</p>
      <PinField label={tr('PIN')} value={pin} onChange={setPin} autoFocus />
      <WaitLine seconds={wait} />
      {error && <p className="message error">{lockErrorText(error)}</p>}
      <button type="submit" className="btn primary" disabled={pin.length !== 4 || wait > 0 || busy}>
        {tr('解锁')}
      </button>
      <button type="button" className="link" onClick={onForgot}>
        {tr('忘记 PIN，使用恢复码')}
      </button>
    </form>
  );
}

// The service refuses a reset too while the wait after wrong attempts lasts, so the form counts
// it down as the PIN form does.
function ResetForm({state, onBack}) {
  const [code, setCode] = useState('');
  const [pin, setPin] = useState('');
  const [confirmPin, setConfirmPin] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(null);
  const [answer, setAnswer] = useState(null);
  const wait = useCountdown(state.retryAfter);

  const ready = code.trim() !== '' && pin.length === 4 && confirmPin.length === 4 && wait === 0;

  const reset = async (event) => {
    event.preventDefault();
    if (!ready || busy) return;
    setBusy(true);
    setError(null);
    try {
      setAnswer(await brain.resetAppLock({recoveryCode: code, pin, confirmPin}));
    } catch (failure) {
      setError(failure);
    } finally {
      setBusy(false);
    }
  };

  const finish = async () => {
    setBusy(true);
    setError(null);
    try {
      offerLockState(await brain.unlockApp(pin));
    } catch (failure) {
      setError(failure);
      setBusy(false);
    }
  };

  if (answer) {
    return (
      <div className="lock-form">
        <RecoveryCode code={answer.recoveryCode ?? ''} onDone={finish} busy={busy} />
        {error && <p className="message error">{lockErrorText(error)}</p>}
      </div>
    );
  }

  return (
    <form className="lock-form" onSubmit={reset}>
      <h1>{tr('用恢复码重设 PIN')}</h1>
      <label className="field">
        <span>{tr('恢复码')}</span>
        {/* Masked like a password and never offered for autocompletion. */}
        <input
          type="password"
          autoComplete="off"
          spellCheck={false}
          maxLength={100}
          value={code}
          onChange={(event) => setCode(event.target.value)}
        />
      </label>
      <PinField label={tr('新的四位 PIN')} value={pin} onChange={setPin} />
      <PinField label={tr('再次输入 PIN')} value={confirmPin} onChange={setConfirmPin} />
      <WaitLine seconds={wait} />
      {error && <p className="message error">{lockErrorText(error)}</p>}
      <button type="submit" className="btn primary" disabled={!ready || busy}>
        {tr('重设 PIN')}
      </button>
      <button type="button" className="link" onClick={onBack}>
        {tr('返回 PIN 解锁')}
      </button>
    </form>
  );
}

export function LockScreen({lock}) {
  const [resetting, setResetting] = useState(false);
  const {state, error} = lock;

  let body;
  if (!state) {
    body = (
      <div className="lock-form">
        <h1>{error ? tr('项目资料暂不可用') : tr('正在准备应用锁…')}</h1>
        {error && <p className="message error">{errorText(error)}</p>}
      </div>
    );
  } else if (resetting) {
    body = <ResetForm state={state} onBack={() => setResetting(false)} />;
  } else {
    body = <UnlockForm state={state} onForgot={() => setResetting(true)} />;
  }

  return (
    <section className="lock-screen">
      <div className="lock-card card">
        <div className="lock-brand">Quorl</div>
        {body}
        <div className="row lock-actions">
          <button type="button" className="btn" onClick={() => leaveFor('home')}>
            {tr('返回首页')}
          </button>
          {!state && error && (
            <button type="button" className="btn" onClick={() => window.location.reload()}>
              {tr('重新连接')}
            </button>
          )}
        </div>
      </div>
    </section>
  );
}
