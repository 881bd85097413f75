// The client's sidebar, as on the workspace pages: brand, the seven sections ("projects" is
// this page), the language buttons and the collapse button.
import {useState} from 'react';
import {tr, useLanguage} from '../i18n.js';
import {leaveFor, quorlNavigation} from '../navigation.js';
import {navigate} from '../router.js';
import {readStored, writeStored} from '../storage.js';

export const COLLAPSE_KEY = 'workspace.sidebarCollapsed';

function Icon({path}) {
  return (
    <svg
      width="18"
      height="18"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.6"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      <path d={path} />
    </svg>
  );
}

export function Sidebar() {
  const {lang, preference, setPreference} = useLanguage();
  const [collapsed, setCollapsed] = useState(() => readStored(COLLAPSE_KEY) === '1');

  const toggle = () => {
    writeStored(COLLAPSE_KEY, collapsed ? '0' : '1');
    setCollapsed(!collapsed);
  };
  const open = (section) => {
    if (section.id === 'projects') navigate('projects');
    else leaveFor(section.id);
  };

  return (
    <aside id="sidebar" className={collapsed ? 'is-collapsed' : undefined}>
      <div className="quorl-brand">
        <img src="../icon.png" width="32" height="32" alt="Quorl" />
        <div className="quorl-brand-text">
          <strong>Quorl</strong>
          <small>by VELUN</small>
        </div>
      </div>
      <nav id="nav">
        {quorlNavigation.map((section) => {
          const label = lang === 'zh' ? section.zh : section.en;
          const current = section.id === 'projects';
          return (
            <button
              key={section.id}
              type="button"
              title={label}
              className={current ? 'is-current' : undefined}
              aria-current={current ? 'page' : undefined}
              data-section={current ? undefined : section.id}
              data-memory-page={current ? 'projects' : undefined}
              onClick={() => open(section)}
            >
              <Icon path={section.icon} />
              <span className="nav-label">{label}</span>
            </button>
          );
        })}
      </nav>
      <div className="quorl-rail-footer">
        {!collapsed && (
          <div id="language" className="quorl-language" role="group" aria-label="Language / 语言">
            {[
              ['system', tr('跟随系统')],
              ['en', 'English'],
              ['zh', '中文'],
            ].map(([value, label]) => (
              <button
                key={value}
                type="button"
                aria-pressed={preference === value}
                className={preference === value ? 'is-pressed' : undefined}
                onClick={() => preference !== value && setPreference(value)}
              >
                {label}
              </button>
            ))}
          </div>
        )}
        <button
          id="collapse"
          type="button"
          className="quorl-collapse"
          title={tr('展开或收起侧栏')}
          onClick={toggle}
        >
          {collapsed ? '›' : tr('‹ 收起侧栏')}
        </button>
      </div>
    </aside>
  );
}
