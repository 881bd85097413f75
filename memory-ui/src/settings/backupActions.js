// Backing libraries up, from the settings page, the cloud backup page or a library page, and
// bringing local-only libraries into a backup connection.
import {useSyncExternalStore} from 'react';
import {brain} from '../bridge.js';
import {tr} from '../i18n.js';
import {navigate} from '../router.js';
import {offerSnapshot} from '../snapshot.js';
import {createStore} from '../store.js';
import {conflictCount, libraryError, localOnlyLibraries} from './model.js';

// Whether a backup request is on its way; a second one is not sent meanwhile.
const underWay = createStore(false);

export function useBackupUnderWay() {
  return useSyncExternalStore(underWay.subscribe, underWay.get, underWay.get);
}

function paused(library) {
  return library.status === 'paused' || library.backupTask?.status === 'paused';
}

function finished(library) {
  return (
    library.backupTask?.status === 'complete' &&
    library.status === 'idle' &&
    !libraryError(library) &&
    conflictCount(library) === 0
  );
}

// What to tell after a backup of `ids`, from the snapshot it answered; null to say nothing.
export function backupOutcome(snapshot, ids) {
  const wanted = new Set(ids);
  const backedUp = (snapshot?.libraries ?? []).filter((library) => wanted.has(library.id));
  if (backedUp.some(paused)) return null;
  if (backedUp.length > 0 && backedUp.length === wanted.size && backedUp.every(finished)) {
    return tr('已完成 {0} 个资料库的云端备份。', null, backedUp.length);
  }
  return tr('备份任务已结束，请查看各资料库的完成或等待状态。');
}

// Backs up the libraries `ids`. Ignored without a snapshot, while the caller is busy or while
// another backup request is on its way. Every screen but the settings page shows the cloud
// backup page meanwhile.
export async function backUp(ids, {snapshot, busy = false, fromSettings = false, notify}) {
  if (!snapshot || busy || underWay.get() || ids.length === 0) return;
  underWay.set(true);
  try {
    if (!fromSettings) navigate('settings', {sub: 'cloud-backup'});
    const answer = await brain.backupCloudLibraries(ids);
    offerSnapshot(answer);
    const text = backupOutcome(answer, ids);
    if (text) notify(text);
  } finally {
    underWay.set(false);
  }
}

// Attaches every local-only library, one after another, to the connection `profileId`.
export async function attachLocalLibraries(snapshot, profileId) {
  let latest = snapshot;
  for (const library of localOnlyLibraries(snapshot)) {
    latest = await brain.attachBackup(library.id, profileId);
    offerSnapshot(latest);
  }
  return latest;
}
