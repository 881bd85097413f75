// The settings page ("记忆设置") and its sub-pages, chosen by the route's `sub`.
import {useEffect, useRef, useState, useSyncExternalStore} from 'react';
import {brain} from '../bridge.js';
import {tr} from '../i18n.js';
import {useNotices} from '../notices.jsx';
import {navigate} from '../router.js';
import {useSnapshot} from '../snapshot.js';
import {PathText} from '../components/PathText.jsx';
import {AddLibraryDialog} from './AddLibraryDialog.jsx';
import {useAddLibrary, useAddLibraryOpen} from './addLibrary.js';
import {BackupSection} from './BackupSection.jsx';
import {ConfigurationBackups} from './ConfigurationBackups.jsx';
import {ConversationImport} from './ConversationImport.jsx';
import {ExportSection} from './ExportSection.jsx';
import {FileImport} from './FileImport.jsx';
import {GeneralSection} from './GeneralSection.jsx';
import {checkPending} from './libraryCreation.js';
import {libraries, userLibraries} from './model.js';
import {pendingVersion, subscribePending} from './pendingCreation.js';
import {MyProjects, ProjectLibrarySection} from './ProjectLibrary.jsx';
import {AppLockSection} from './AppLockSection.jsx';
import {ActivityPage} from './ActivityPage.jsx';
import {CloudBackupPage} from './CloudBackupPage.jsx';
import {ConflictsPage} from './ConflictsPage.jsx';
import {GuidePage} from './GuidePage.jsx';
import {LibraryPage} from './LibraryPage.jsx';
import {RecoveryPage} from './RecoveryPage.jsx';
import {TransferPage} from './TransferPage.jsx';
import {ErrorLine, Section, useAction} from './ui.jsx';
import './settings.css';

const SUB_PAGES = Object.freeze({
  library: LibraryPage,
  transfer: TransferPage,
  recovery: RecoveryPage,
  'cloud-backup': CloudBackupPage,
  activity: ActivityPage,
  conflicts: ConflictsPage,
  guide: GuidePage,
});

function LibrariesSection() {
  const {snapshot} = useSnapshot();
  const addLibrary = useAddLibrary();
  const shown = snapshot?.testMode ? libraries(snapshot) : userLibraries(snapshot);
  return (
    <Section
      title={tr('资料', 'Libraries')}
      actions={
        <button type="button" className="btn" disabled={!snapshot} onClick={addLibrary}>
          {tr('添加文件夹')}
        </button>
      }
    >
      {snapshot && shown.length === 0 && <p className="empty">{tr('还没有资料库。添加一个已经保存文件的文件夹。')}</p>}
      <ul className="set-list">
        {shown.map((library) => (
          <li key={library.id} className="set-library-row">
            <div>
              <span className="set-item-title">{library.name}</span>
              <PathText className="set-muted" path={library.localPath} />
            </div>
            <button
              type="button"
              className="btn small"
              onClick={() => navigate('settings', {sub: 'library', libraryId: library.id})}
            >
              {tr('查看')}
            </button>
          </li>
        ))}
      </ul>
    </Section>
  );
}

const ADVANCED_LINKS = Object.freeze([
  ['transfer', '完整导入导出'],
  ['recovery', '找回资料'],
  ['cloud-backup', '备份详情'],
  ['activity', '运行记录'],
  ['conflicts', '冲突处理'],
]);

function AdvancedSection() {
  const {snapshot} = useSnapshot();
  const action = useAction();
  return (
    <details className="card set-section set-advanced-block">
      <summary>
        <h2>{tr('高级')}</h2>
      </summary>
      <div className="set-advanced-body">
      <div className="set-links">
        {ADVANCED_LINKS.map(([sub, label]) => (
          <button key={sub} type="button" className="btn" onClick={() => navigate('settings', {sub})}>
            {tr(label)}
          </button>
        ))}
        {snapshot?.testMode && (
          <button
            type="button"
            className="btn"
            disabled={action.busy}
            onClick={() => action.run(() => brain.openWorkspace())}
          >
            {tr('打开测试工作区')}
          </button>
        )}
      </div>
      <ErrorLine error={action.error} />
      <MyProjects />
      <ProjectLibrarySection />
      <AppLockSection />
      <ConfigurationBackups />
      </div>
    </details>
  );
}

function MainPage() {
  return (
    <section className="page set-page">
      <div className="heading">
        <div>
          <h1 tabIndex={-1}>{tr('设置')}</h1>
          <p className="set-subtitle">{tr('默认即可使用；需要时再改。')}</p>
        </div>
        <div className="set-actions">
          <button type="button" className="btn" onClick={() => navigate('settings', {sub: 'guide'})}>
            {tr('使用指南')}
          </button>
        </div>
      </div>
      <LibrariesSection />
      <ConversationImport />
      <FileImport />
      <ExportSection />
      <BackupSection />
      <GeneralSection />
      <AdvancedSection />
    </section>
  );
}

export function SettingsPage({route = {}}) {
  const adding = useAddLibraryOpen();
  const Sub = SUB_PAGES[route.sub] ?? MainPage;
  return (
    <>
      <Sub route={route} />
      {adding && <AddLibraryDialog />}
    </>
  );
}

// Always mounted beside the screens: settles a library creation left pending by an earlier
// page (or by a lost answer) from every snapshot and change, until it is resolved or its
// confirmation window has passed.
export function SettingsBackground() {
  const {snapshot} = useSnapshot();
  const {notify, fail} = useNotices();
  const pending = useSyncExternalStore(subscribePending, pendingVersion, pendingVersion);
  const announced = useRef(new Set());
  const [wake, setWake] = useState(0);

  useEffect(() => {
    const again = checkPending(snapshot, {
      notify: (text) => notify(tr(text)),
      warn: (text) => fail(text),
      announced: announced.current,
    });
    if (again === null) return undefined;
    const timer = window.setTimeout(() => setWake((count) => count + 1), Math.max(0, again - Date.now()));
    return () => window.clearTimeout(timer);
  }, [snapshot, pending, wake, notify, fail]);

  return null;
}

export default SettingsPage;
