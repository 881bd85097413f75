// Which screen is shown. The first screen comes from the address's fragment; every later
// change of screen, and every open dialog, is an entry of the page's own history, so the
// system's back gesture closes a dialog before it leaves a screen.
import {useSyncExternalStore} from 'react';
import {DIALOG_KEY} from './components/dialogLayers.js';
import {createStore} from './store.js';

export const PAGES = Object.freeze(['projects', 'memory', 'agent-access', 'settings']);
const ROUTE_KEY = 'quorlMemoryRoute';

export function routeFromHash(hash) {
  if (hash === '#memory') return {page: 'memory'};
  if (hash === '#settings') return {page: 'settings'};
  return {page: 'projects'};
}

function routeFromHistory() {
  const held = window.history.state && window.history.state[ROUTE_KEY];
  if (held && PAGES.includes(held.page)) return held;
  return routeFromHash(window.location.hash);
}

const routeStore = createStore(null);

// Told of every change of route (a move of the page's own or a step in its history) before the
// new route is drawn: `listener(from, to)` still sees the page of the route it leaves.
const beforeChange = new Set();

export function beforeRouteChange(listener) {
  beforeChange.add(listener);
  return () => beforeChange.delete(listener);
}

function tellChange(from, to) {
  for (const listener of beforeChange) listener(from, to);
}

function hashOf(page) {
  return `#${page}`;
}

// The history state of a new entry keeps what belongs to the whole page (such as the flag that
// the address's environment was applied) and leaves any dialog behind.
function carriedState() {
  const {[DIALOG_KEY]: _dialog, ...rest} = window.history.state || {};
  return rest;
}

export function navigate(page, params = {}, {replace = false} = {}) {
  const route = {...params, page};
  const state = {...carriedState(), [ROUTE_KEY]: route};
  const address = `${window.location.pathname}${window.location.search}${hashOf(page)}`;
  tellChange(routeStore.get() ?? routeFromHistory(), route);
  if (replace) window.history.replaceState(state, '', address);
  else window.history.pushState(state, '', address);
  routeStore.set(route);
}

export function startRouter(win = window) {
  routeStore.set(routeFromHistory());
  const onPop = () => {
    const route = routeFromHistory();
    tellChange(routeStore.get(), route);
    routeStore.set(route);
  };
  win.addEventListener('popstate', onPop);
  return () => win.removeEventListener('popstate', onPop);
}

export function useRoute() {
  const route = useSyncExternalStore(routeStore.subscribe, routeStore.get, routeStore.get);
  return route ?? routeFromHash(window.location.hash);
}

// History state of the page (not of a screen): merged into the current entry.
export function historyFlag(name) {
  return Boolean(window.history.state && window.history.state[name]);
}

export function setHistoryFlag(name) {
  window.history.replaceState({...(window.history.state || {}), [name]: true}, '');
}
