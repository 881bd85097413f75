// A row of tabs over one panel. The row is one stop of the Tab key, on the chosen tab; the arrow
// keys, Home and End move to another tab and choose it. `tabs` are [id, label] pairs; the ids of
// the tabs and of the panel start with `name`.
import {useRef} from 'react';

const tabId = (name, id) => `${name}-tab-${id}`;
const panelId = (name) => `${name}-panel`;

export function TabList({name, label, tabs, chosen, onChoose}) {
  const row = useRef(null);
  const onKeyDown = (event) => {
    const at = tabs.findIndex(([id]) => tabId(name, id) === event.target.id);
    const next = {
      ArrowLeft: at - 1 + tabs.length,
      ArrowRight: at + 1,
      Home: 0,
      End: tabs.length - 1,
    }[event.key];
    if (next === undefined || at < 0) return;
    event.preventDefault();
    const [id] = tabs[next % tabs.length];
    onChoose(id);
    row.current.querySelector(`#${CSS.escape(tabId(name, id))}`)?.focus();
  };
  return (
    <div className="tabs" role="tablist" aria-label={label} ref={row} onKeyDown={onKeyDown}>
      {tabs.map(([id, text]) => (
        <button
          key={id}
          id={tabId(name, id)}
          type="button"
          role="tab"
          aria-selected={chosen === id}
          aria-controls={chosen === id ? panelId(name) : undefined}
          tabIndex={chosen === id ? 0 : -1}
          onClick={() => onChoose(id)}
        >
          {text}
        </button>
      ))}
    </div>
  );
}

export function TabPanel({name, chosen, children}) {
  return (
    <div role="tabpanel" id={panelId(name)} aria-labelledby={tabId(name, chosen)}>
      {children}
    </div>
  );
}
