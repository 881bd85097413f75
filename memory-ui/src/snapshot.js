// The service's snapshot and workspace state, shared by every screen. The snapshot is read
// once and then kept current by "memory-change" payloads and by the answers of methods that
// return one; an older revision never replaces a newer one, and an answer to an older request
// never replaces the answer to a newer one.
import {useEffect, useSyncExternalStore} from 'react';
import {brain} from './bridge.js';
import {createStore} from './store.js';

const snapshotStore = createStore({snapshot: null, error: null, loading: false});
let requestSequence = 0;
let changeArrived = false;
let answered = false;

// Whether `next` may replace `held`: only a lower sequence of the same epoch may not.
export function isNewer(held, next) {
  const a = held && held.revision;
  const b = next && next.revision;
  if (!a || !b || a.epoch !== b.epoch) return true;
  return !(Number(b.sequence) < Number(a.sequence));
}

// Offers a snapshot from any source (an event, a method's answer); answers whether it is held.
export function offerSnapshot(next) {
  if (!next || typeof next !== 'object') return false;
  const held = snapshotStore.get().snapshot;
  if (held && !isNewer(held, next)) return false;
  snapshotStore.set({snapshot: next, error: null, loading: false});
  return true;
}

export function snapshotChanged(payload) {
  changeArrived = true;
  offerSnapshot(payload);
}

// Reads the snapshot from the service. The first answer is dropped when a change arrived
// before it: the pages start listening before they ask, so the change is at least as new.
export async function requestSnapshot() {
  const sequence = ++requestSequence;
  const first = !answered;
  snapshotStore.set({...snapshotStore.get(), loading: true});
  try {
    const answer = await brain.snapshot();
    answered = true;
    if (sequence !== requestSequence) return snapshotStore.get().snapshot;
    if (first && changeArrived) {
      snapshotStore.set({...snapshotStore.get(), loading: false});
      return snapshotStore.get().snapshot;
    }
    if (!offerSnapshot(answer)) snapshotStore.set({...snapshotStore.get(), loading: false});
    return snapshotStore.get().snapshot;
  } catch (error) {
    if (sequence === requestSequence) snapshotStore.set({...snapshotStore.get(), error, loading: false});
    throw error;
  }
}

// Starts following the service's changes; answers the function that stops.
export function startSnapshot() {
  const stop = brain.onChange(snapshotChanged);
  requestSnapshot().catch(() => {});
  return stop;
}

export function currentSnapshot() {
  return snapshotStore.get().snapshot;
}

export function clearSnapshotError() {
  snapshotStore.set({...snapshotStore.get(), error: null});
}

export function useSnapshot() {
  return useSyncExternalStore(snapshotStore.subscribe, snapshotStore.get, snapshotStore.get);
}

// Raised after every successful action: screens that show lists read them again.
const refreshStore = createStore(0);

export function bumpRefresh() {
  refreshStore.set(refreshStore.get() + 1);
}

export function useRefreshCounter() {
  return useSyncExternalStore(refreshStore.subscribe, refreshStore.get, refreshStore.get);
}

const workspaceStore = createStore({workspace: null, error: null, loading: false});
let workspaceSequence = 0;
let workspaceReadFor = -1;

export function offerWorkspaceState(workspace) {
  if (!workspace || typeof workspace !== 'object') return;
  workspaceSequence += 1; // an answer still on its way is older than this one
  workspaceStore.set({workspace, error: null, loading: false});
}

export async function requestWorkspaceState() {
  const sequence = ++workspaceSequence;
  workspaceStore.set({...workspaceStore.get(), loading: true});
  try {
    const workspace = await brain.workspaceState();
    if (sequence === workspaceSequence) workspaceStore.set({workspace, error: null, loading: false});
    return workspace;
  } catch (error) {
    if (sequence === workspaceSequence) workspaceStore.set({...workspaceStore.get(), error, loading: false});
    throw error;
  }
}

// The workspace state ({brains, …}), read when a screen first needs it and again after every
// successful action.
export function useWorkspaceState() {
  const state = useSyncExternalStore(workspaceStore.subscribe, workspaceStore.get, workspaceStore.get);
  const refresh = useRefreshCounter();
  useEffect(() => {
    // Several screens share one read per refresh.
    if (workspaceReadFor === refresh) return;
    workspaceReadFor = refresh;
    requestWorkspaceState().catch(() => {});
  }, [refresh]);
  return {...state, reload: requestWorkspaceState};
}

// For tests: forget everything held.
export function resetSnapshotState() {
  requestSequence = 0;
  changeArrived = false;
  answered = false;
  snapshotStore.set({snapshot: null, error: null, loading: false});
  workspaceStore.set({workspace: null, error: null, loading: false});
  workspaceSequence = 0;
  workspaceReadFor = -1;
  refreshStore.set(0);
}
