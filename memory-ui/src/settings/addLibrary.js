// Opening the add-library dialog from any screen. While an earlier creation is still being
// confirmed nothing opens; the user is told to wait instead.
import {useSyncExternalStore} from 'react';
import {tr} from '../i18n.js';
import {useNotices} from '../notices.jsx';
import {navigate} from '../router.js';
import {createStore} from '../store.js';
import {creationInFlight, STILL_CONFIRMING} from './libraryCreation.js';
import {readPending} from './pendingCreation.js';

const dialogStore = createStore(false);

// Answers the text to show instead, or null when the dialog opened.
export function openAddLibrary({leave = false} = {}) {
  if (creationInFlight() || readPending()) return STILL_CONFIRMING;
  if (leave) navigate('settings');
  dialogStore.set(true);
  return null;
}

export function closeAddLibrary() {
  dialogStore.set(false);
}

export function useAddLibraryOpen() {
  return useSyncExternalStore(dialogStore.subscribe, dialogStore.get, dialogStore.get);
}

// Asks for the dialog; tells the user to wait while a creation is being confirmed.
export function useAddLibrary() {
  const {notify} = useNotices();
  return () => {
    const instead = openAddLibrary();
    if (instead) notify(tr(instead));
  };
}
