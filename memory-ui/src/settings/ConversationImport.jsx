// Importing the AI conversations kept on this computer as draft records.
import {useCallback, useEffect, useMemo, useState} from 'react';
import {brain} from '../bridge.js';
import {tr} from '../i18n.js';
import {formatSize, formatTime} from '../format.js';
import {useNotices} from '../notices.jsx';
import {bumpRefresh, useSnapshot} from '../snapshot.js';
import {defaultDestination, userLibraries} from './model.js';
import {ErrorLine, Section, useAction} from './ui.jsx';

const FILTERS = Object.freeze([
  ['all', '全部'],
  ['claude', 'Claude Code'],
  ['codex', 'Codex'],
]);
const FAILURES_LISTED = 10;

const choosable = (item) => !item.imported && !item.tooLarge;

export function ConversationImport() {
  const {snapshot} = useSnapshot();
  const {notify} = useNotices();
  const [found, setFound] = useState(null);
  const [chosen, setChosen] = useState(() => new Set());
  const [filter, setFilter] = useState('all');
  const [libraryId, setLibraryId] = useState('');
  const [result, setResult] = useState(null);
  const load = useAction();
  const importing = useAction();

  const read = useCallback(
    () =>
      load.run(async () => {
        const answer = await brain.localConversations();
        const items = answer?.items ?? [];
        setFound({clients: answer?.clients ?? [], items});
        setChosen(new Set(items.filter(choosable).map((item) => item.id)));
      }),
    [load.run],
  );

  useEffect(() => {
    read();
  }, [read]);

  const destinations = userLibraries(snapshot);
  const destination =
    destinations.find((library) => library.id === libraryId) ?? defaultDestination(snapshot);
  const items = found?.items ?? [];
  const counts = useMemo(
    () => ({
      all: items.length,
      claude: items.filter((item) => item.client === 'claude').length,
      codex: items.filter((item) => item.client === 'codex').length,
    }),
    [items],
  );
  const shown = filter === 'all' ? items : items.filter((item) => item.client === filter);

  const toggle = (id, on) =>
    setChosen((held) => {
      const next = new Set(held);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });

  const importChosen = () =>
    importing.run(async () => {
      if (!destination) throw '请先添加本地资料库。';
      const ids = items.filter((item) => chosen.has(item.id) && choosable(item)).map((item) => item.id);
      const answer = await brain.importLocalConversations({ids, libraryId: destination.id, project: ''});
      setResult(answer);
      notify(
        tr('已导入 {0} 个对话，保存为待确认记录。', null, Number(answer?.added ?? 0) + Number(answer?.updated ?? 0)),
      );
      bumpRefresh();
      await read();
    });

  const someClientFound = (found?.clients ?? []).some((client) => client.found);
  const count = items.filter((item) => chosen.has(item.id) && choosable(item)).length;

  return (
    <Section
      title={tr('导入本机 AI 对话')}
      actions={
        <button type="button" className="link" disabled={load.busy} onClick={read}>
          {tr('重新查找')}
        </button>
      }
    >
      <ErrorLine error={load.error} />
      {found && items.length === 0 && (
        <p className="empty">
          {someClientFound
            ? tr('没有找到对话记录。')
            : tr('这台电脑上还没有 Claude Code 或 Codex 的对话记录。用它们聊过之后，再点“重新查找”。')}
        </p>
      )}
      {items.length > 0 && (
        <>
          <div className="set-toolbar">
            <div className="segmented" role="group" aria-label={tr('对话来源')}>
              {FILTERS.map(([value, label]) => (
                <button key={value} type="button" aria-pressed={filter === value} onClick={() => setFilter(value)}>
                  {tr(label)} {counts[value]}
                </button>
              ))}
            </div>
            <button
              type="button"
              className="link"
              onClick={() => setChosen(new Set(items.filter(choosable).map((item) => item.id)))}
            >
              {tr('全选未导入')}
            </button>
            <button type="button" className="link" onClick={() => setChosen(new Set())}>
              {tr('清空')}
            </button>
          </div>
          <ul className="set-list set-conversations">
            {shown.map((item) => (
              <li key={item.id}>
                <label className="set-check">
                  <input
                    type="checkbox"
                    disabled={!choosable(item)}
                    checked={chosen.has(item.id) && choosable(item)}
                    onChange={(event) => toggle(item.id, event.target.checked)}
                  />
                  <span className="set-item-title">{item.title || tr('未命名对话')}</span>
                </label>
                <span className="set-muted">
                  {item.client === 'codex' ? 'Codex' : 'Claude Code'} · {formatTime(item.modifiedAt)} ·{' '}
                  {formatSize(item.size)}
                  {item.imported ? tr(' · 已导入') : ''}
                  {item.tooLarge ? tr(' · 超过 32 MiB') : ''}
                </span>
              </li>
            ))}
          </ul>
          <div className="set-actions">
            {destinations.length > 1 && (
              <label className="set-inline-field">
                <span>{tr('保存到')}</span>
                <select value={destination?.id ?? ''} onChange={(event) => setLibraryId(event.target.value)}>
                  {destinations.map((library) => (
                    <option key={library.id} value={library.id}>
                      {library.name}
                    </option>
                  ))}
                </select>
              </label>
            )}
            <button
              type="button"
              className="btn primary"
              disabled={importing.busy || count === 0 || !destination}
              onClick={importChosen}
            >
              {tr('导入所选（{0}）', null, count)}
            </button>
          </div>
        </>
      )}
      <ErrorLine error={importing.error} />
      {result && <ImportResult result={result} />}
    </Section>
  );
}

function ImportResult({result}) {
  const failed = result.failed ?? [];
  return (
    <div className="message notice">
      <p>
        {tr(
          '新增 {0}，更新 {1}，重复 {2}，私密内容略过 {3}。',
          null,
          result.added ?? 0,
          result.updated ?? 0,
          result.duplicates ?? 0,
          result.skippedPrivate ?? 0,
        )}
      </p>
      {failed.length > 0 && (
        <>
          <p>{tr('{0} 个对话没有导入：', null, failed.length)}</p>
          <ul>
            {failed.slice(0, FAILURES_LISTED).map((failure, index) => (
              <li key={index}>
                {failure.title} · {failure.reason}
              </li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}
