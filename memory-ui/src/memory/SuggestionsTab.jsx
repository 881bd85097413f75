// Suggestions from AI clients waiting to be accepted or rejected, one at a time or several in
// order; a failure stops the rest and says how far it got.
import {useEffect, useState} from 'react';
import {brain} from '../bridge.js';
import {errorText, tr} from '../i18n.js';
import {formatTime} from '../format.js';
import {useLatest} from '../latest.js';
import {useNotices} from '../notices.jsx';
import {bumpRefresh, useRefreshCounter, useWorkspaceState} from '../snapshot.js';
import {projectNameOf} from '../projects/projectModel.js';
import {kindLabel} from './labels.js';

function proposalsOf(answer) {
  const list = Array.isArray(answer) ? answer : (answer?.proposals ?? answer?.items ?? []);
  return list.filter((proposal) => proposal.status === 'pending');
}

function sourceText(source) {
  if (typeof source === 'string') return source;
  return source?.title ?? source?.path ?? source?.conversationId ?? JSON.stringify(source);
}

export function SuggestionsTab() {
  const refresh = useRefreshCounter();
  const {notify} = useNotices();
  const {workspace} = useWorkspaceState();
  const proposals = useLatest(() => brain.memoryProposals());
  const access = useLatest(() => brain.agentAccess());
  const runProposals = proposals.run;
  const runAccess = access.run;
  const [selected, setSelected] = useState([]);
  const [progress, setProgress] = useState(null);
  const [outcome, setOutcome] = useState(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    runProposals();
    runAccess();
  }, [refresh, runProposals, runAccess]);

  const [removed, setRemoved] = useState([]);
  const list = proposalsOf(proposals.value).filter((proposal) => !removed.includes(proposal.id));
  const clientName = (id) =>
    (access.value?.clients ?? []).find((client) => client.id === id)?.name ?? tr('AI 建议');

  const resolveAll = async (ids, decision) => {
    if (ids.length === 0 || busy) return;
    setBusy(true);
    setOutcome(null);
    let done = 0;
    let accepted = 0;
    setProgress({done, total: ids.length});
    try {
      for (const id of ids) {
        await brain.resolveMemoryProposal(id, decision);
        done += 1;
        if (decision === 'accept') accepted += 1;
        setRemoved((held) => [...held, id]);
        setSelected((held) => held.filter((entry) => entry !== id));
        setProgress({done, total: ids.length});
      }
      notify(decision === 'accept' ? tr('建议已接受并保存') : tr('建议已拒绝'));
    } catch (failure) {
      setOutcome(
        `${tr('已完成 ')}${done}${' / '}${ids.length}${tr('，剩余建议保持待确认。')}${errorText(failure)}`,
      );
    } finally {
      setBusy(false);
      setProgress(null);
      if (accepted > 0) bumpRefresh();
      else runProposals();
    }
  };

  const toggle = (id) =>
    setSelected((held) => (held.includes(id) ? held.filter((entry) => entry !== id) : [...held, id]));
  const chosen = list.filter((proposal) => selected.includes(proposal.id)).map((proposal) => proposal.id);

  return (
    <div className="suggestions-tab">
      <div className="row suggestions-actions">
        <button
          type="button"
          className="btn"
          disabled={busy || list.length === 0}
          onClick={() => setSelected(list.map((proposal) => proposal.id))}
        >
          {tr('选择全部建议')} ({list.length})
        </button>
        <button type="button" className="btn primary" disabled={busy || chosen.length === 0} onClick={() => resolveAll(chosen, 'accept')}>
          {tr('接受所选')} ({chosen.length})
        </button>
        <button type="button" className="btn" disabled={busy || chosen.length === 0} onClick={() => resolveAll(chosen, 'reject')}>
          {tr('拒绝所选')} ({chosen.length})
        </button>
        {progress && (
          <span className="footnote">
            {tr('已处理 ')}
            {progress.done}
            {' / '}
            {progress.total}
          </span>
        )}
      </div>
      {outcome && <p className="message error">{outcome}</p>}
      {proposals.error && <p className="message error">{errorText(proposals.error)}</p>}
      {list.length === 0 && proposals.value && !proposals.loading && (
        <div className="empty">
          <strong>{tr('没有待确认的建议')}</strong>
          {tr('AI 客户端提交的记忆建议会出现在这里，确认后才会保存。')}
        </div>
      )}
      <div className="proposal-list">
        {list.map((proposal) => (
          <article key={proposal.id} className="item proposal">
            <div className="row">
              <input
                type="checkbox"
                checked={selected.includes(proposal.id)}
                disabled={busy}
                onChange={() => toggle(proposal.id)}
                aria-label={tr('选择')}
              />
              <span className="badge teal">{clientName(proposal.clientId)}</span>
              <span className="badge">
                {proposal.project ? projectNameOf(workspace, proposal.libraryId, proposal.project) : tr('全局资料')}
              </span>
              <span className="badge">{kindLabel(proposal.kind)}</span>
              <span className="grow" />
              <span className="footnote">{formatTime(proposal.createdAt)}</span>
            </div>
            <strong>{proposal.title}</strong>
            <p className="proposal-content selectable">{proposal.content}</p>
            {(proposal.sources ?? []).length > 0 && (
              <p className="footnote">
                {tr('来源：')}
                {(proposal.sources ?? []).map(sourceText).join(tr('、'))}
              </p>
            )}
            <div className="row">
              <button type="button" className="btn primary small" disabled={busy} onClick={() => resolveAll([proposal.id], 'accept')}>
                {tr('接受并保存')}
              </button>
              <button type="button" className="btn small" disabled={busy} onClick={() => resolveAll([proposal.id], 'reject')}>
                {tr('拒绝')}
              </button>
            </div>
          </article>
        ))}
      </div>
    </div>
  );
}
