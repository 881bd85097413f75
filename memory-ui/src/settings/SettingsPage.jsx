// Placeholder until the settings screens land.
import {tr} from '../i18n.js';

export function SettingsPage() {
  return (
    <section className="page">
      <div className="heading">
        <h1>{tr('设置')}</h1>
      </div>
    </section>
  );
}

export default SettingsPage;
