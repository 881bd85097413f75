// The AI access page: connect the AI clients found on this computer, use them from a chat,
// hand a configuration to a client by hand, and edit what each agent may read.
import {useCallback, useEffect, useMemo, useState} from 'react';
import {brain} from '../bridge.js';
import {errorText, tr, useLanguage} from '../i18n.js';
import {formatTime} from '../format.js';
import {focusKeeper} from '../components/focusKeeper.js';
import {useNotices} from '../notices.jsx';
import {useSnapshot} from '../snapshot.js';
import {AgentEditor} from './AgentEditor.jsx';
import {defaultProfile, errorCodeText} from './accessModel.js';
import {instructionTexts, SAMPLE_REQUESTS} from './instructions.js';

const ASSUMED_CLIENTS = Object.freeze({
  clients: [
    {id: 'claude', label: 'Claude Code', installed: false, registeredClientId: null},
    {id: 'codex', label: 'Codex', installed: false, registeredClientId: null},
  ],
});

async function copyText(text) {
  await navigator.clipboard.writeText(text);
}

function time(value) {
  const parsed = Date.parse(value ?? '');
  return Number.isFinite(parsed) ? parsed : null;
}

export function accessClientOf(access, card) {
  return (access?.clients ?? []).find((client) => client.name === card.label) ?? null;
}

export function isConnected(access, card) {
  const client = accessClientOf(access, card);
  return Boolean(client && client.enabled && card.registeredClientId === client.id);
}

function ClientCard({card, access, known, onAccess, onAvailable}) {
  const {notify} = useNotices();
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState(null);
  const [error, setError] = useState(null);
  const client = accessClientOf(access, card);
  const connected = isConnected(access, card);
  const failedLast =
    connected &&
    client.lastFailure &&
    (time(client.lastFailure.at) ?? 0) > (time(client.lastSuccess?.at) ?? 0);

  const connect = async () => {
    setBusy(true);
    setError(null);
    try {
      const answer = await brain.connectAgent(card.id);
      if (answer?.state) onAccess(answer.state);
      if (answer?.available) onAvailable(answer.available);
      setResult(answer);
    } catch (failure) {
      setError(failure);
    } finally {
      setBusy(false);
    }
  };

  const disconnect = async () => {
    setBusy(true);
    setError(null);
    try {
      const answer = await brain.revokeAgentClient(client.id);
      if (answer?.clients) onAccess(answer);
      onAvailable(await brain.agentClientsAvailable());
      notify(tr('已断开 {0}，该客户端的资料读取权限已撤销。', null, card.label));
      setResult(null);
    } catch (failure) {
      setError(failure);
    } finally {
      setBusy(false);
    }
  };

  let status;
  if (connected) {
    status = client.lastSuccess?.at
      ? tr('✓ 已接入 · 最近使用 {0}', null, formatTime(client.lastSuccess.at))
      : tr('✓ 已接入 · 重新打开客户端后可用');
  } else if (!known) {
    status = tr('正在检测…');
  } else {
    status = card.installed ? tr('已在本机找到') : tr('未在本机找到，装好后再点');
  }

  // The card holds the focus while "接入" or "断开" is disabled as it works.
  return (
    <article {...focusKeeper} className={connected ? 'item client-card is-connected' : 'item client-card'}>
      <div className="row">
        <strong>{card.label}</strong>
        <span className="grow" />
        {connected ? (
          <button type="button" className="btn" disabled={busy} onClick={disconnect}>
            {tr('断开')}
          </button>
        ) : (
          <button type="button" className="btn primary" disabled={busy} onClick={connect}>
            {tr('接入')}
          </button>
        )}
      </div>
      <p className={connected ? 'client-status ok' : 'client-status'}>{status}</p>
      {failedLast && (
        <p className="message warning">
          {tr('最近一次调用没有成功：')}
          {errorCodeText(client.lastFailure.errorCode)}
        </p>
      )}
      {(result?.lines ?? []).length > 0 && (
        <ul className="client-lines footnote">
          {result.lines.map((line, index) => (
            <li key={index}>{line}</li>
          ))}
        </ul>
      )}
      {result?.manual && (
        <div className="row">
          <button
            type="button"
            className="btn small"
            onClick={() =>
              copyText(result.manual).then(
                () => notify(tr('配置已复制')),
                () => setError(tr('复制未成功，请手动复制。')),
              )
            }
          >
            {tr('复制配置')}
          </button>
        </div>
      )}
      {error && <p className="message error">{errorText(error)}</p>}
    </article>
  );
}

function ChatUse({cards, access}) {
  const {lang} = useLanguage();
  const {notify} = useNotices();
  const ready = cards.some((card) => {
    const client = accessClientOf(access, card);
    return client && client.enabled && client.mode === 'propose';
  });
  const texts = useMemo(() => instructionTexts(lang), [lang]);
  return (
    <div className="card access-chat">
      <h2>{tr('在对话里用')}</h2>
      <ul className="samples">
        {SAMPLE_REQUESTS.map(([zh, en]) => (
          <li key={zh}>“{tr(zh, en)}”</li>
        ))}
      </ul>
      <h3>{tr('备用：复制现成指令')}</h3>
      {ready ? (
        <div className="instruction-list">
          {texts.map((entry) => (
            <div key={entry.title} className="instruction row">
              <span>{entry.title}</span>
              <span className="grow" />
              <button
                type="button"
                className="btn small"
                onClick={() =>
                  copyText(entry.text).then(
                    () => notify(tr('指令已复制，请粘贴到客户端。')),
                    () => notify(tr('复制未成功，请手动复制。')),
                  )
                }
              >
                {tr('复制')}
              </button>
            </div>
          ))}
        </div>
      ) : (
        <p className="secondary">{tr('先接入 Claude Code 或 Codex。')}</p>
      )}
    </div>
  );
}

function ManualConnect({access, snapshot, onAccess}) {
  const {notify} = useNotices();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(null);
  const harnesses = (access?.connection?.clients ?? []).filter((client) => client.id === 'harness');
  if (harnesses.length === 0) return null;

  // Copies a hand-made client's configuration. A client the user turned off stays off: copying
  // never re-enables it or widens what it may read.
  const copy = async (connection) => {
    setBusy(true);
    setError(null);
    try {
      let state = access;
      let client = (state?.clients ?? []).find((entry) => entry.name === connection.name);
      if (!client) {
        state = await brain.saveAgentClient(defaultProfile(snapshot, connection.name));
        client = (state?.clients ?? []).find((entry) => entry.name === connection.name);
      }
      if (client && !client.enabled) throw tr('“{0}”已停用。请先在“自定义权限”中启用它，再复制配置。', null, connection.name);
      if (client) state = await brain.selectAgentClient(client.id);
      onAccess(state);
      const found = (state?.connection?.clients ?? []).find((entry) => entry.id === connection.id);
      if (!found) throw tr('没有找到这个客户端的配置。');
      await copyText(found.configuration ?? '');
      notify(`${connection.name}${tr(' 配置已复制。')}${found.note ?? ''}`);
    } catch (failure) {
      setError(failure);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="card access-manual">
      <h2>{tr('手动接入（DeepSeek Harness 等）')}</h2>
      <div className="row">
        {harnesses.map((connection) => (
          <button key={connection.name} type="button" className="btn" disabled={busy} onClick={() => copy(connection)}>
            {tr('复制 {0} 配置', 'Copy the {0} configuration', connection.name)}
          </button>
        ))}
      </div>
      {error && <p className="message error">{errorText(error)}</p>}
    </div>
  );
}

export function AccessPage() {
  const {snapshot} = useSnapshot();
  const [access, setAccess] = useState(null);
  const [available, setAvailable] = useState(null);
  const [error, setError] = useState(null);

  const librariesKey = JSON.stringify((snapshot?.libraries ?? []).map((library) => [library.id, library.syncMode]));
  const load = useCallback(async () => {
    setError(null);
    const [accessAnswer, availableAnswer] = await Promise.allSettled([brain.agentAccess(), brain.agentClientsAvailable()]);
    if (accessAnswer.status === 'fulfilled') setAccess(accessAnswer.value);
    else setError(accessAnswer.reason);
    if (availableAnswer.status === 'fulfilled') setAvailable(availableAnswer.value);
    else setError(availableAnswer.reason);
  }, []);

  useEffect(() => {
    load();
  }, [librariesKey, load]);

  const list = (available ?? ASSUMED_CLIENTS).clients ?? [];
  const cards = list.filter(
    (card) => card.installed || card.registeredClientId || card.id === 'claude' || card.id === 'codex',
  );
  const others = list.filter((card) => !cards.includes(card));

  return (
    <section className="page access-page">
      <div className="heading">
        <div>
          <h1 tabIndex={-1}>{tr('接入授权')}</h1>
          <p className="subtitle">{tr('让本机的 AI 客户端读取项目记忆，并提交记忆建议。')}</p>
        </div>
      </div>
      {error && <p className="message error">{errorText(error)}</p>}
      <div className="client-cards">
        {cards.map((card) => (
          <ClientCard
            key={card.id}
            card={card}
            access={access}
            known={available !== null}
            onAccess={setAccess}
            onAvailable={setAvailable}
          />
        ))}
      </div>
      {others.length > 0 && (
        <p className="footnote">
          {tr('还支持 {0} 个客户端（本机未安装）：{1}', null, others.length, others.map((card) => card.label).join(tr('、')))}
        </p>
      )}
      <ChatUse cards={cards} access={access} />
      <ManualConnect access={access} snapshot={snapshot} onAccess={setAccess} />
      <AgentEditor access={access} snapshot={snapshot} onAccess={setAccess} />
    </section>
  );
}
