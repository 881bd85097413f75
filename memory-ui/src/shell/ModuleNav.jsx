import {tr} from '../i18n.js';
import {navigate} from '../router.js';
import {useScreenFocus} from './screenFocus.js';

const MODULES = [
  ['projects', '项目概览'],
  ['memory', '记忆管理'],
  ['agent-access', '接入授权'],
  ['settings', '记忆设置'],
];

// The memory pages' own screens; "记忆设置" stays marked on its sub-pages too. Drawn with every
// screen, it also places the focus when the screen changes.
export function ModuleNav({route}) {
  useScreenFocus(route);
  return (
    <nav className="quorl-module-nav" aria-label={tr('项目记忆')}>
      {MODULES.map(([page, label]) => {
        const current = route.page === page;
        return (
          <button
            key={page}
            type="button"
            className={current ? 'is-current' : undefined}
            aria-current={current ? 'page' : undefined}
            onClick={() => navigate(page)}
          >
            {tr(label)}
          </button>
        );
      })}
    </nav>
  );
}
