import {beforeEach, expect, test} from 'vitest';
import {installBridge} from '../src/bridge.js';
import {
  currentSnapshot,
  isNewer,
  offerSnapshot,
  requestSnapshot,
  resetSnapshotState,
  startSnapshot,
} from '../src/snapshot.js';
import {deferred, eventFixture, fakeClient, fixture} from './fake-client.js';

const at = (epoch, sequence, extra = {}) => ({...fixture('snapshot'), revision: {epoch, sequence}, ...extra});

beforeEach(() => resetSnapshotState());

test.each([
  [{epoch: 'a', sequence: 5}, {epoch: 'a', sequence: 4}, false],
  [{epoch: 'a', sequence: 5}, {epoch: 'a', sequence: 5}, true],
  [{epoch: 'a', sequence: 5}, {epoch: 'b', sequence: 1}, true],
  [{epoch: 'a', sequence: 5}, undefined, true],
  [undefined, {epoch: 'a', sequence: 1}, true],
])('held %j, offered %j: replaces it = %s', (a, b, replaces) => {
  expect(isNewer({revision: a}, {revision: b})).toBe(replaces);
});

test('an older revision arriving after a newer one is ignored, from an event or an answer', async () => {
  const client = fakeClient({handlers: {snapshot: () => at('e', 3, {running: false})}});
  installBridge(client.api);
  startSnapshot();
  client.emit('memory-change', at('e', 7, {running: true}));
  expect(offerSnapshot(at('e', 6))).toBe(false);
  await requestSnapshot();
  expect(currentSnapshot().revision.sequence).toBe(7);
  expect(currentSnapshot().running).toBe(true);
  client.emit('memory-change', at('e', 8, {running: false}));
  expect(currentSnapshot().revision.sequence).toBe(8);
});

test('the first answer is dropped when a change arrived before it; later answers count', async () => {
  const first = deferred();
  const client = fakeClient({handlers: {snapshot: () => first.promise}});
  installBridge(client.api);
  const pending = requestSnapshot();
  const change = eventFixture('memory-change').payload;
  client.emit('memory-change', {...change, revision: undefined, deviceName: 'from-event'});
  first.resolve({...change, revision: undefined, deviceName: 'first-answer'});
  expect((await pending).deviceName).toBe('from-event');
  client.handlers.snapshot = () => ({...change, revision: undefined, deviceName: 'second-answer'});
  expect((await requestSnapshot()).deviceName).toBe('second-answer');
});

test('an answer to an older request never replaces the answer to a newer one', async () => {
  const slow = deferred();
  const fast = deferred();
  const answers = [slow, fast];
  const client = fakeClient({handlers: {snapshot: () => answers.shift().promise}});
  installBridge(client.api);
  const older = requestSnapshot();
  const newer = requestSnapshot();
  fast.resolve({deviceName: 'newer'});
  await newer;
  slow.resolve({deviceName: 'older'});
  expect((await older).deviceName).toBe('newer');
});
