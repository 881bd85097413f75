// The side tree of the folder view: one root per source, each folder loading its entries 100
// at a time. Folders nest at most 14 levels below a root; deeper ones are plain entries.
import {useState} from 'react';
import {brain} from '../bridge.js';
import {errorText, tr} from '../i18n.js';

export const PAGE_ENTRIES = 100;
export const MAX_DEPTH = 14;

function TreeFolder({libraryId, path, name, depth, showHidden, current, onOpen}) {
  const [open, setOpen] = useState(false);
  const [entries, setEntries] = useState([]);
  const [nextOffset, setNextOffset] = useState(null);
  const [error, setError] = useState(null);
  const [loading, setLoading] = useState(false);
  const expandable = depth <= MAX_DEPTH;

  const load = async (offset) => {
    setLoading(true);
    setError(null);
    try {
      const answer = await brain.catalogDirectory({libraryId, path, showHidden, offset, limit: PAGE_ENTRIES});
      const folders = (answer?.entries ?? []).filter((entry) => entry.kind === 'directory' && !entry.reason);
      setEntries((held) => (offset === 0 ? folders : [...held, ...folders]));
      setNextOffset(answer?.nextOffset ?? null);
    } catch (failure) {
      setError(failure);
    } finally {
      setLoading(false);
    }
  };

  const toggle = () => {
    if (!expandable) return;
    if (open) {
      setOpen(false);
      setError(null);
      return;
    }
    setOpen(true);
    load(0);
  };

  const selected = current.libraryId === libraryId && current.path === path;
  return (
    <li className="tree-node">
      <div className={selected ? 'tree-row is-current' : 'tree-row'}>
        {expandable ? (
          <button type="button" className="tree-toggle" aria-expanded={open} onClick={toggle}>
            {open ? '▾' : '▸'}
          </button>
        ) : (
          <span className="tree-toggle" />
        )}
        <button type="button" className="tree-name" onClick={() => onOpen(libraryId, path)}>
          {name}
        </button>
      </div>
      {open && (
        <ul className="tree-children">
          {entries.map((entry) => (
            <TreeFolder
              key={entry.path}
              libraryId={libraryId}
              path={entry.path}
              name={entry.name}
              depth={depth + 1}
              showHidden={showHidden}
              current={current}
              onOpen={onOpen}
            />
          ))}
          {loading && <li className="footnote">{tr('更新中…')}</li>}
          {error && (
            <li className="tree-error">
              <span className="footnote warn">{errorText(error)}</span>
              <button type="button" className="link" onClick={toggle}>
                {tr('收起后重试')}
              </button>
            </li>
          )}
          {nextOffset !== null && !loading && (
            <li>
              <button type="button" className="link" onClick={() => load(nextOffset)}>
                {tr('展开更多项目')}
              </button>
            </li>
          )}
        </ul>
      )}
    </li>
  );
}

export function FolderTree({sources, showHidden, current, onOpen}) {
  return (
    <div className="folder-tree">
      <h3>{tr('已接入的本地目录')}</h3>
      <ul className="tree-roots">
        {sources.map((source) =>
          source.available === false ? (
            <li key={source.libraryId} className="tree-node">
              <div className="tree-row is-unavailable">
                <span className="tree-toggle" />
                <span className="tree-name">{source.name}</span>
                <span className="badge amber">{tr('来源不可用')}</span>
              </div>
            </li>
          ) : (
            <TreeFolder
              key={`${source.libraryId}:${showHidden}`}
              libraryId={source.libraryId}
              path=""
              name={source.name}
              depth={0}
              showHidden={showHidden}
              current={current}
              onOpen={onOpen}
            />
          ),
        )}
      </ul>
    </div>
  );
}
