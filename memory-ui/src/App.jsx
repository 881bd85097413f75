// The project-memory application: the shell frame around the app-lock gate and the screens.
import {useLanguage} from './i18n.js';
import {AppLockGate} from './lock/AppLockGate.jsx';
import {NoticeLines, NoticeProvider} from './notices.jsx';
import {useRoute} from './router.js';
import {ModuleNav} from './shell/ModuleNav.jsx';
import {ReadFailures} from './shell/ReadFailures.jsx';
import {Sidebar} from './shell/Sidebar.jsx';
import {StatusBar} from './shell/StatusBar.jsx';
import {TopBar} from './shell/TopBar.jsx';
import {SettingsBackground, SettingsPage} from './settings/SettingsPage.jsx';
import {ProjectsPage} from './projects/ProjectsPage.jsx';
import {MemoryPage} from './memory/MemoryPage.jsx';
import {AccessPage} from './access/AccessPage.jsx';

function Screen({route}) {
  switch (route.page) {
    case 'memory':
      return <MemoryPage route={route} />;
    case 'agent-access':
      return <AccessPage route={route} />;
    case 'settings':
      return <SettingsPage route={route} />;
    default:
      return <ProjectsPage route={route} />;
  }
}

function Unlocked({route}) {
  return (
    <>
      <TopBar />
      <ModuleNav route={route} />
      <NoticeLines />
      <ReadFailures />
      <main className="quorl-content">
        <Screen route={route} />
      </main>
      <StatusBar />
      <SettingsBackground />
    </>
  );
}

export function App() {
  useLanguage(); // every text follows a change of language
  const route = useRoute();
  return (
    <NoticeProvider>
      <div className="quorl-shell">
        <Sidebar />
        <div className="quorl-main">
          <AppLockGate>
            <Unlocked route={route} />
          </AppLockGate>
        </div>
      </div>
    </NoticeProvider>
  );
}

export default App;
