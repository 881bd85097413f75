// The settings screens mounted as the application shows them, over a scripted memory service
// whose answers default to the shared fixtures.
import {afterEach, beforeEach, vi} from 'vitest';
import {installBridge} from '../src/bridge.js';
import {setPreference} from '../src/i18n.js';
import {navigate, startRouter, useRoute} from '../src/router.js';
import {SettingsBackground, SettingsPage} from '../src/settings/SettingsPage.jsx';
import {closeAddLibrary} from '../src/settings/addLibrary.js';
import {resetLibraryCreation} from '../src/settings/libraryCreation.js';
import {resetSnapshotState, startSnapshot} from '../src/snapshot.js';
import {fakeClient, fixture} from './fake-client.js';
import {mount, settle} from './render.jsx';

const BASE_LIBRARY = fixture('snapshot').libraries[0];

export function library(id, overrides = {}) {
  return structuredClone({...BASE_LIBRARY, id, name: id, localPath: `/home/user/${id}`, ...overrides});
}

export function connection(id, overrides = {}) {
  return {
    id,
    name: id,
    kind: 'local',
    scope: 'backup',
    localRoot: `/media/${id}`,
    region: '',
    endpoint: '',
    bucket: '',
    prefix: '',
    hasCredentials: false,
    ...overrides,
  };
}

export function snapshotOf({libraries = [library('lib-a')], profiles = [], ...rest} = {}) {
  const {revision: _revision, ...base} = fixture('snapshot');
  return {...base, libraries, profiles, logs: [], running: false, ...rest};
}

function Screens() {
  const route = useRoute();
  return (
    <>
      <SettingsPage route={route.page === 'settings' ? route : {}} />
      <SettingsBackground />
    </>
  );
}

let stopRouter = null;
let openedView = null;

// A settings test file's hooks: each test starts in Chinese with empty storage and real timers
// come back after it, and the screens it opened last are unmounted.
export function settingsTestHooks() {
  beforeEach(() => {
    setPreference('zh');
    localStorage.clear();
    sessionStorage.clear();
  });
  afterEach(async () => {
    await openedView?.unmount();
    openedView = null;
    vi.useRealTimers();
  });
}

// Opens the settings screens at `route` ({sub, libraryId} or {}) over a service whose
// `snapshot` answers `snapshot` (a value or a function) unless a handler says otherwise;
// `otherwise(method, ...args)`, when given, answers every method without a handler.
export async function openSettings({route = {}, snapshot = snapshotOf(), handlers = {}, otherwise = null, lang = 'zh'} = {}) {
  setPreference(lang);
  resetSnapshotState();
  resetLibraryCreation();
  closeAddLibrary();
  stopRouter?.();
  window.history.replaceState(null, '', '/memory/index.html#settings');
  stopRouter = startRouter();
  navigate('settings', route, {replace: true});
  const given = {snapshot: typeof snapshot === 'function' ? snapshot : () => structuredClone(snapshot), ...handlers};
  const table = new Proxy(given, {
    get: (held, method) => held[method] ?? (otherwise ? (...args) => otherwise(method, ...args) : undefined),
  });
  const client = fakeClient({handlers: table});
  installBridge(client.api);
  startSnapshot();
  const view = await mount(<Screens />);
  openedView = view;
  await settle();
  return {client, view};
}

// The arguments of every call of `method`.
export function argsOf(client, method) {
  return client.methodCalls(method).map((call) => call.args.args);
}
