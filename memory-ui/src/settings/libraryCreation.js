// Adding a library: the form is checked first, then the pending-creation record is written and
// the library created. A lost answer is settled from the service's state, never by creating the
// library a second time.
import {brain} from '../bridge.js';
import {navigate} from '../router.js';
import {offerSnapshot} from '../snapshot.js';
import {isBackupMode, isLocalOnly, libraries, newId} from './model.js';
import {
  CONFIRM_WINDOW_MS,
  clearPending,
  createdLibrary,
  logPhase,
  readPending,
  startPending,
  writePending,
} from './pendingCreation.js';

export const STILL_CONFIRMING = '上次添加仍在核对，请稍候。';
export const RESTORED = '上次添加已完成，已打开该资料库。';
export const AWAITING = '正在核对上次添加结果，请稍候；完成后会打开资料库。';
export const UNCONFIRMED = '上次添加尚未确认完成，请先核对资料库列表，再决定是否重试。';

// The creation this page is sending right now, and every creation this page has sent.
let inFlight = null;
const ownOperations = new Set();

export function creationInFlight() {
  return inFlight !== null;
}

export function openLibraryPage(libraryId) {
  navigate('settings', {sub: 'library', libraryId});
}

// The refusal of a form, or null when it may be sent.
export function checkLibraryForm(form) {
  if (!String(form.localPath ?? '').trim()) return '请选择已经保存文件的本地目录。';
  if (!String(form.name ?? '').trim()) return '请填写资料库名称。';
  if (isBackupMode(form) && !form.profileId) return '请先添加一个备份位置（OSS 或本地文件夹）。';
  const test = !isLocalOnly(form) && !isBackupMode(form);
  if (test && !form.profileId) return '请选择测试连接。';
  if (test && form.join && !form.cloudLibraryId) return '请选择要加入的云端库。';
  return null;
}

// The arguments of `createLibrary` for a checked form.
export function libraryRequest(form) {
  const test = !isLocalOnly(form) && !isBackupMode(form);
  const request = {
    name: String(form.name).trim(),
    category: form.category || 'brain',
    localPath: String(form.localPath).trim(),
    profileId: isLocalOnly(form) ? '' : form.profileId,
  };
  if (test && !form.join && request.category !== 'custom' && form.initialize) request.template = request.category;
  request.syncMode = form.syncMode;
  if (test && form.join) request.cloudLibraryId = form.cloudLibraryId;
  return request;
}

function confirmed(record, library, {notify}) {
  writePending({...(readPending() ?? record), createdId: library.id});
  openLibraryPage(library.id);
  notify('资料库已添加');
  return library;
}

// After a refused or lost answer: the service's state decides whether the library exists.
async function afterFailure(record, failure, {notify}) {
  let state = null;
  try {
    state = await brain.snapshot();
    offerSnapshot(state);
  } catch {
    state = null;
  }
  logPhase(record, 'create-request-failed', {errorCategory: state ? 'request-failed' : 'state-unavailable'});
  if (state && !state.running) {
    const library = createdLibrary(record, state);
    if (library) {
      logPhase(record, 'create-confirmed-after-error');
      return confirmed(record, library, {notify});
    }
    clearPending();
  }
  throw failure;
}

// Sends a checked form. Answers the created library (null when the answer does not tell it);
// fails with the refusal of the form or the service's message.
export async function createLibraryFrom(form, snapshot, {notify}) {
  if (inFlight) throw STILL_CONFIRMING;
  const refusal = checkLibraryForm(form);
  if (refusal) throw refusal;
  if (readPending()) throw STILL_CONFIRMING;
  const request = libraryRequest(form);
  const record = startPending(
    newId(),
    libraries(snapshot).map((library) => library.id),
  );
  inFlight = record.operationId;
  ownOperations.add(record.operationId);
  logPhase(record, 'create-started');
  try {
    let answer;
    try {
      answer = await brain.createLibrary(request);
    } catch (failure) {
      return await afterFailure(record, failure, {notify});
    }
    offerSnapshot(answer);
    const library = createdLibrary(record, answer);
    logPhase(record, 'create-replied');
    return library ? confirmed(record, library, {notify}) : null;
  } finally {
    inFlight = null;
  }
}

// The library page confirms a creation once it shows the library.
export function libraryShown(library, snapshot) {
  const record = readPending();
  if (!record || !library) return;
  const created = createdLibrary(record, snapshot);
  if (!created || created.id !== library.id) return;
  logPhase(record, 'create-visible');
  clearPending();
}

// One look at a pending creation left by an earlier page (or by a lost answer of this one).
// Answers the time at which to look again, or null when nothing is left to wait for.
export function checkPending(snapshot, {notify, warn, announced, now = Date.now()}) {
  const record = readPending();
  if (!record || record.operationId === inFlight) return null;
  const deadline = record.startedAt + CONFIRM_WINDOW_MS;
  if (ownOperations.has(record.operationId) && record.createdId) {
    // This page opened the library already; its page confirms it. Past the window the record
    // only stands in the way of the next creation.
    if (now < deadline) return deadline;
    clearPending();
    return null;
  }
  if (snapshot && !snapshot.running) {
    const library = createdLibrary(record, snapshot);
    if (library) {
      logPhase(record, 'create-restored-after-reload', {now});
      clearPending();
      openLibraryPage(library.id);
      notify(RESTORED);
      return null;
    }
    if (now < deadline && !announced.has(record.operationId)) {
      announced.add(record.operationId);
      logPhase(record, 'create-awaiting-after-reload', {now});
      notify(AWAITING);
    }
  }
  if (now >= deadline) {
    logPhase(record, 'create-unconfirmed-after-reload', {now});
    clearPending();
    warn(UNCONFIRMED);
    return null;
  }
  return deadline;
}

// For tests: forget this page's creations.
export function resetLibraryCreation() {
  inFlight = null;
  ownOperations.clear();
}
