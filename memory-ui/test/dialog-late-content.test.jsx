// A dialog whose list is read after it is drawn opens with the focus on its ×; once the list
// comes, its first control takes the focus, so that a quick Return does not close the dialog.
import {afterEach, expect, test} from 'vitest';
import {installBridge} from '../src/bridge.js';
import {FileHistoryDialog} from '../src/settings/FileHistoryDialog.jsx';
import {deferred, fakeClient, fixture} from './fake-client.js';
import {byText, click, mount, settle} from './render.jsx';
import {connection, openSettings, settingsTestHooks, snapshotOf} from './settings-client.jsx';

settingsTestHooks();

let view = null;
afterEach(async () => {
  await view?.unmount();
  view = null;
});

const shownDialog = () => document.querySelector('[role="dialog"]');
const closeButton = () => shownDialog().querySelector('.dialog-head .close');

// The recovery page's "版本" for a backed-up file, pressed by Return.
async function recoveryVersions(answer) {
  view = (
    await openSettings({
      route: {sub: 'recovery'},
      snapshot: snapshotOf({profiles: [connection('disk')]}),
      handlers: {
        listRecoveryFiles: () => ({entries: [{path: 'notes/计划.md', name: '计划.md', kind: 'file', size: 2048}], nextOffset: null}),
        recoveryHistory: () => answer,
      },
    })
  ).view;
  const opener = byText(view.container, '版本', '.set-recovery-files button');
  opener.focus();
  await click(opener);
}

async function fileHistory(answer) {
  installBridge(fakeClient({handlers: {history: () => answer}}).api);
  view = await mount(<FileHistoryDialog libraryId="lib-a" entry={{path: 'notes/计划.md', kind: 'file'}} onClose={() => {}} />);
}

const DIALOGS = [
  ['the recovery page’s “版本”', recoveryVersions, fixture('recoveryHistory'), '恢复此版本'],
  ['a library file’s “版本历史”', fileHistory, fixture('history'), '恢复副本'],
];

test.each(DIALOGS)('%s: the first version’s button takes the focus from the × once the list comes', async (_, open, versions, first) => {
  const answer = deferred();
  await open(answer.promise);
  expect(document.activeElement).toBe(closeButton());
  answer.resolve(versions);
  await settle();
  expect(document.activeElement).toBe(byText(shownDialog(), first));
});
