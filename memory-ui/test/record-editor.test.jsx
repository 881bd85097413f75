// The record editor's choice of a decision to replace: only confirmed decisions of the same
// library and project, content without a project being a group of its own.
import {afterEach, beforeEach, expect, test} from 'vitest';
import {installBridge} from '../src/bridge.js';
import {setPreference} from '../src/i18n.js';
import {RecordEditor} from '../src/memory/RecordEditor.jsx';
import {offerSnapshot, resetSnapshotState} from '../src/snapshot.js';
import {fakeClient, fixture} from './fake-client.js';
import {mount, settle} from './render.jsx';

// A service that reads a missing or empty project as "every project".
const DECISIONS = [
  {id: 'rec-global', libraryId: 'default', title: '全局决定', project: '', kind: 'decision', status: 'confirmed'},
  {id: 'rec-site', libraryId: 'default', title: '官网决定', project: 'site', kind: 'decision', status: 'confirmed'},
  {id: 'rec-app', libraryId: 'default', title: '应用决定', project: 'app', kind: 'decision', status: 'confirmed'},
];

let view = null;

beforeEach(() => {
  setPreference('zh');
  resetSnapshotState();
});
afterEach(async () => {
  await view?.unmount();
  view = null;
});

test.each([
  ['no project', '', undefined, ['全局决定']],
  ['a project', 'site', 'site', ['官网决定']],
])('a decision with %s is offered only its own group to replace', async (_, project, sent, offered) => {
  const client = fakeClient({
    handlers: {
      workspaceState: () => ({brains: []}),
      notebookState: ({project: asked}) => {
        const records = DECISIONS.filter((record) => !asked || record.project === asked);
        return {records, total: records.length, projects: [], warnings: []};
      },
    },
  });
  installBridge(client.api);
  offerSnapshot(fixture('snapshot'));
  view = await mount(<RecordEditor initial={{kind: 'decision', status: 'confirmed', project}} onClose={() => {}} />);
  await settle();

  const request = client.methodCalls('notebookState').at(-1).args.args[0];
  expect(request).toEqual({libraryId: 'default', ...(sent ? {project: sent} : {}), kind: 'decision', status: 'confirmed', limit: 200});
  const field = Array.from(view.container.querySelectorAll('label.field')).find((label) =>
    label.textContent.startsWith('替代以前的决定'),
  );
  const options = Array.from(field.querySelectorAll('option'), (option) => option.textContent);
  expect(options).toEqual(['不替代', ...offered]);
});
