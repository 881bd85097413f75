// Recently opened and pinned documents, and the last place in the catalogue, kept in local
// storage. Two entries are the same document when library and path are equal.
import {useEffect, useState} from 'react';
import {readStoredJson, writeStoredJson} from '../storage.js';

export const PREFERENCES_KEY = 'recallory.catalog.preferences.v1';
export const LOCATION_KEY = 'recallory.catalog.location.v1';
export const PREFERENCES_EVENT = 'recallory-catalog-preferences';
const RECENT_LIMIT = 20;
const PINNED_LIMIT = 50;

const same = (a, b) => a.libraryId === b.libraryId && a.path === b.path;

function entryOf(item) {
  const entry = {libraryId: item.libraryId, path: item.path, title: item.title ?? item.path};
  if (item.category) entry.category = item.category;
  return entry;
}

function validEntry(entry) {
  return entry && typeof entry.libraryId === 'string' && typeof entry.path === 'string';
}

export function readPreferences() {
  const held = readStoredJson(PREFERENCES_KEY) ?? {};
  return {
    recent: (Array.isArray(held.recent) ? held.recent : []).filter(validEntry).slice(0, RECENT_LIMIT),
    pinned: (Array.isArray(held.pinned) ? held.pinned : []).filter(validEntry).slice(0, PINNED_LIMIT),
  };
}

function writePreferences(preferences) {
  writeStoredJson(PREFERENCES_KEY, preferences);
  window.dispatchEvent(new Event(PREFERENCES_EVENT));
}

export function noteOpened(item, now = new Date()) {
  const held = readPreferences();
  const entry = {...entryOf(item), openedAt: now.toISOString()};
  writePreferences({...held, recent: [entry, ...held.recent.filter((old) => !same(old, entry))].slice(0, RECENT_LIMIT)});
}

export function togglePinned(item) {
  const held = readPreferences();
  const entry = entryOf(item);
  const pinned = held.pinned.some((old) => same(old, entry))
    ? held.pinned.filter((old) => !same(old, entry))
    : [entry, ...held.pinned].slice(0, PINNED_LIMIT);
  writePreferences({...held, pinned});
}

export function forget(item) {
  const held = readPreferences();
  writePreferences({
    recent: held.recent.filter((old) => !same(old, item)),
    pinned: held.pinned.filter((old) => !same(old, item)),
  });
}

export function isPinned(preferences, item) {
  return preferences.pinned.some((entry) => same(entry, item));
}

export function usePreferences() {
  const [preferences, setPreferences] = useState(readPreferences);
  useEffect(() => {
    const reread = () => setPreferences(readPreferences());
    window.addEventListener(PREFERENCES_EVENT, reread);
    return () => window.removeEventListener(PREFERENCES_EVENT, reread);
  }, []);
  return preferences;
}

export function readLocation() {
  const held = readStoredJson(LOCATION_KEY);
  if (!held || typeof held !== 'object') return null;
  return {
    libraryId: typeof held.libraryId === 'string' ? held.libraryId : '',
    path: typeof held.path === 'string' ? held.path : '',
    view: held.view === 'directory' ? 'directory' : 'category',
    category: typeof held.category === 'string' ? held.category : '',
  };
}

export function writeLocation(location) {
  writeStoredJson(LOCATION_KEY, {
    libraryId: location.libraryId ?? '',
    path: location.path ?? '',
    view: location.view === 'directory' ? 'directory' : 'category',
    category: location.category ?? '',
  });
}
