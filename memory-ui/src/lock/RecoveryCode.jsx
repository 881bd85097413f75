// Shows a new recovery code once; "完成" waits until the user says it is kept.
import {useState} from 'react';
import {tr} from '../i18n.js';

export function RecoveryCode({code, onDone, busy = false}) {
  const [copied, setCopied] = useState(null);
  const [kept, setKept] = useState(false);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(code);
      setCopied('ok');
    } catch {
      setCopied('failed');
    }
  };

  return (
    <div className="recovery-code">
      <h2>{tr('请保存新的恢复码')}</h2>
      <p className="mono recovery-code-value">{code}</p>
      <div className="row">
        <button type="button" className="btn" onClick={copy}>
          {tr('复制恢复码')}
        </button>
        {copied === 'ok' && <span className="footnote">{tr('已复制恢复码')}</span>}
        {copied === 'failed' && <span className="footnote warn">{tr('复制未成功，请手动记下恢复码。')}</span>}
      </div>
      <label className="check">
        <input type="checkbox" checked={kept} onChange={(event) => setKept(event.target.checked)} />
        <span>{tr('我已保存恢复码')}</span>
      </label>
      <button type="button" className="btn primary" disabled={!kept || busy} onClick={onDone}>
        {tr('完成')}
      </button>
    </div>
  );
}
