// General settings: the interface language (shared with the workspace pages) and starting
// with the system.
import {brain} from '../bridge.js';
import {tr, useLanguage} from '../i18n.js';
import {offerSnapshot, useSnapshot} from '../snapshot.js';
import {ErrorLine, Section, Switch, useAction} from './ui.jsx';

const LANGUAGES = Object.freeze([
  ['system', '跟随系统', 'Follow system'],
  ['zh', '中文', '中文'],
  ['en', 'English', 'English'],
]);

export function GeneralSection() {
  const {preference, setPreference} = useLanguage();
  const {snapshot} = useSnapshot();
  const action = useAction();

  const setLogin = (value) =>
    action.run(async () => {
      offerSnapshot(await brain.setLogin(value));
    });

  return (
    <Section title={tr('通用')}>
      <div className="set-row">
        <span className="set-label">{tr('界面语言')}</span>
        <div className="segmented" role="group" aria-label={tr('界面语言')}>
          {LANGUAGES.map(([value, zh, en]) => (
            <button
              key={value}
              type="button"
              aria-pressed={preference === value}
              onClick={() => preference !== value && setPreference(value)}
            >
              {tr(zh, en)}
            </button>
          ))}
        </div>
      </div>
      <div className="set-row">
        <Switch
          checked={snapshot?.launchAtLogin}
          disabled={!snapshot || action.busy}
          onChange={setLogin}
          label={tr('登录后启动 Quorl')}
        />
      </div>
      <p className="footnote">
        {tr('登录后打开 Quorl 并启动备份计划。如旧 Cairn 也会启动，可在系统登录项中单独关闭。')}
      </p>
      <ErrorLine error={action.error} />
    </Section>
  );
}
