// A library creation whose answer may be lost (the page reloaded, the service restarted) is
// kept in session storage until the library is seen, so it is never created twice; each step
// is written to a small diagnostics log in local storage.
import {readStoredJson, removeStored, writeStoredJson} from '../storage.js';
import {createStore} from '../store.js';

export const PENDING_KEY = 'recallory:pending-create:v1';
export const LOG_KEY = 'recallory:ui-diagnostics:v1';
export const LOG_LIMIT = 100;
// How long after its start a creation may still be confirmed from the service's state.
export const CONFIRM_WINDOW_MS = 30_000;

const VIEWS = Object.freeze({
  'create-restored-after-reload': 'library',
  'create-visible': 'library',
  'create-awaiting-after-reload': 'home',
  'create-unconfirmed-after-reload': 'home',
});

// Changes of the record, so screens that show "still being confirmed" follow it.
const pendingStore = createStore(0);
export const subscribePending = pendingStore.subscribe;
export const pendingVersion = pendingStore.get;

function isStringList(value) {
  return Array.isArray(value) && value.every((item) => typeof item === 'string');
}

// The record, or null when there is none or it is not well formed.
export function readPending() {
  const record = readStoredJson(PENDING_KEY, 'session');
  if (!record || typeof record !== 'object') return null;
  if (record.schema !== 1) return null;
  if (typeof record.operationId !== 'string' || !record.operationId) return null;
  if (typeof record.startedAt !== 'number' || !Number.isFinite(record.startedAt)) return null;
  if (!isStringList(record.beforeIds)) return null;
  if (record.createdId !== undefined && record.createdId !== null && typeof record.createdId !== 'string') {
    return null;
  }
  return record;
}

export function writePending(record) {
  writeStoredJson(PENDING_KEY, record, 'session');
  pendingStore.set(pendingStore.get() + 1);
}

export function clearPending() {
  removeStored(PENDING_KEY, 'session');
  pendingStore.set(pendingStore.get() + 1);
}

export function startPending(operationId, beforeIds, now = Date.now()) {
  const record = {schema: 1, operationId, startedAt: now, beforeIds: [...beforeIds]};
  writePending(record);
  return record;
}

export function readLog() {
  const entries = readStoredJson(LOG_KEY);
  return Array.isArray(entries) ? entries : [];
}

export function logPhase(record, phase, {errorCategory, now = Date.now()} = {}) {
  const entry = {
    at: new Date(now).toISOString(),
    operationId: record.operationId,
    phase,
    elapsedMs: Math.max(0, now - record.startedAt),
    view: VIEWS[phase] ?? 'unknown',
  };
  if (errorCategory) entry.errorCategory = errorCategory;
  writeStoredJson(LOG_KEY, [...readLog(), entry].slice(-LOG_LIMIT));
}

// The library that the creation made, as far as the snapshot shows: the one the record names,
// else the only library that was not there before. Null when it cannot be told.
export function createdLibrary(record, snapshot) {
  const list = snapshot?.libraries ?? [];
  if (record.createdId) return list.find((library) => library.id === record.createdId) ?? null;
  const before = new Set(record.beforeIds);
  const fresh = list.filter((library) => !before.has(library.id));
  return fresh.length === 1 ? fresh[0] : null;
}
