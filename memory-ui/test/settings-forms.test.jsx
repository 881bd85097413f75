import {beforeEach, expect, test} from 'vitest';
import {setPreference} from '../src/i18n.js';
import {checkLibraryForm, libraryRequest} from '../src/settings/libraryCreation.js';
import {libraryChanges, checkLibrarySettings} from '../src/settings/LibrarySettingsDialog.jsx';
import {scheduleText} from '../src/settings/model.js';
import {settingsRequest} from '../src/settings/ProjectLibrary.jsx';
import {checkConnection, connectionRequest} from '../src/settings/StorageConnectionDialog.jsx';

beforeEach(() => setPreference('zh'));

const form = (changes) => ({
  name: ' 笔记 ',
  localPath: ' /home/user/笔记 ',
  syncMode: 'local',
  category: 'brain',
  profileId: '',
  join: false,
  cloudLibraryId: '',
  initialize: true,
  ...changes,
});

test.each([
  ['local only', {}, {name: '笔记', category: 'brain', localPath: '/home/user/笔记', profileId: '', syncMode: 'local'}],
  [
    'a backup',
    {syncMode: 'backup', profileId: 'disk'},
    {name: '笔记', category: 'brain', localPath: '/home/user/笔记', profileId: 'disk', syncMode: 'backup'},
  ],
  [
    'a new test library with its standard folders',
    {syncMode: 'sync', profileId: 'oss', category: 'materials'},
    {name: '笔记', category: 'materials', localPath: '/home/user/笔记', profileId: 'oss', template: 'materials', syncMode: 'sync'},
  ],
  [
    'a custom test library (no template)',
    {syncMode: 'sync', profileId: 'oss', category: 'custom'},
    {name: '笔记', category: 'custom', localPath: '/home/user/笔记', profileId: 'oss', syncMode: 'sync'},
  ],
  [
    'joining a cloud library',
    {syncMode: 'sync', profileId: 'oss', join: true, cloudLibraryId: 'remote-1'},
    {name: '笔记', category: 'brain', localPath: '/home/user/笔记', profileId: 'oss', syncMode: 'sync', cloudLibraryId: 'remote-1'},
  ],
])('a library form for %s sends exactly its members', (_, changes, request) => {
  expect(checkLibraryForm(form(changes))).toBeNull();
  expect(libraryRequest(form(changes))).toEqual(request);
});

test.each([
  [{localPath: '  '}, '请选择已经保存文件的本地目录。'],
  [{name: ''}, '请填写资料库名称。'],
  [{syncMode: 'backup'}, '请先添加一个备份位置（OSS 或本地文件夹）。'],
  [{syncMode: 'sync'}, '请选择测试连接。'],
  [{syncMode: 'sync', profileId: 'oss', join: true}, '请选择要加入的云端库。'],
])('a library form %j is refused', (changes, refusal) => {
  expect(checkLibraryForm(form(changes))).toBe(refusal);
});

const connection = (changes) => ({
  id: 'c-1',
  name: '我的云端备份',
  target: 'oss',
  localRoot: '',
  region: 'oss-cn-shenzhen',
  endpoint: '',
  bucket: 'bucket',
  prefix: '',
  accessKeyId: ' id ',
  accessKeySecret: ' secret ',
  ...changes,
});

test.each([
  [{name: ' '}, false, '请填写连接名称。'],
  [{target: 'local'}, false, '请选择备份位置。'],
  [{bucket: ''}, false, '请填写地域和 Bucket。'],
  [{accessKeyId: '', accessKeySecret: ''}, false, '请填写 AccessKey ID 和 AccessKey Secret。'],
  [{accessKeyId: '', accessKeySecret: ''}, true, null],
  [{prefix: 'elsewhere/'}, false, '备份前缀必须位于 recallory-backups/ 下。'],
  [{target: 'test', prefix: 'recallory-backups/x/'}, false, '测试连接的前缀必须以 recallory-test/ 开头。'],
  [{target: 'test', prefix: 'recallory-test/x/'}, false, null],
])('a connection %j (keys saved: %s) is checked', (changes, saved, refusal) => {
  expect(checkConnection(connection(changes), saved)).toBe(refusal);
});

test('a backup connection’s empty prefix becomes the default one; keys are trimmed or left out', () => {
  expect(connectionRequest(connection({}))).toMatchObject({
    scope: 'backup',
    kind: 'oss',
    prefix: 'recallory-backups/my-workspace/',
    accessKeyId: 'id',
    accessKeySecret: 'secret',
  });
  const folder = connectionRequest(connection({target: 'local', localRoot: '/media/usb', accessKeyId: '', accessKeySecret: ''}));
  expect(folder).toMatchObject({scope: 'backup', kind: 'local', localRoot: '/media/usb'});
  expect(folder).not.toHaveProperty('accessKeyId');
  expect(connectionRequest(connection({target: 'test', prefix: 'recallory-test/a/'}))).toMatchObject({scope: 'test', kind: 'oss'});
});

const settings = {
  name: ' 工作库 ',
  profileId: '',
  schedule: {kind: 'daily', time: '21:30', timeZone: 'Asia/Shanghai', weekday: 3, intervalMinutes: '30', windowStart: 1, windowEnd: 6},
  excludes: ' node_modules \n\n  .cache',
  allowDeletes: true,
};

test.each([
  ['local', {kind: 'manual'}, false],
  ['backup', {kind: 'daily'}, false],
  ['sync', {kind: 'daily'}, true],
])('saving a %s library’s settings', (syncMode, schedule, allowDeletes) => {
  expect(libraryChanges({syncMode}, settings)).toEqual({
    name: '工作库',
    schedule: {...settings.schedule, intervalMinutes: 30, ...schedule},
    allowDeletes,
    excludes: ['node_modules', '.cache'],
  });
});

test.each([['0'], ['1441'], ['2.5']])('a sync interval of %s minutes is refused', (minutes) => {
  const interval = {...settings, schedule: {...settings.schedule, kind: 'interval', intervalMinutes: minutes}};
  expect(checkLibrarySettings({syncMode: 'sync'}, interval)).toBe('同步间隔须为 1 到 1440 分钟。');
});

test.each([
  [{syncMode: 'local'}, '仅本地使用 · 未开启备份'],
  [{syncMode: 'backup', schedule: {kind: 'manual'}}, '手动备份'],
  [{syncMode: 'backup', schedule: {kind: 'daily', time: '', timeZone: 'Asia/Shanghai'}}, '每天 22:00 · Asia/Shanghai'],
  [{syncMode: 'backup', schedule: {kind: 'weekly', time: '08:00', timeZone: 'UTC', weekday: 7}}, '每周 周日 08:00 · UTC'],
  [{syncMode: 'sync', schedule: {kind: 'interval', intervalMinutes: 15}}, '每 15 分钟'],
  [{syncMode: 'sync', schedule: {kind: 'window', windowStart: 1, windowEnd: 6}}, '每天 01:00–06:00'],
  [{syncMode: 'sync', schedule: {kind: 'manual'}}, '手动同步'],
])('the schedule of %j reads “%s”', (library, text) => {
  expect(scheduleText(library)).toBe(text);
});

test('project templates that are not a JSON array are refused before anything is sent', () => {
  const edited = {folders: {}, customFolders: [], exclusions: '', templates: '{"id": '};
  expect(() => settingsRequest(edited)).toThrow('项目模板不是有效的 JSON 格式。');
  expect(() => settingsRequest({...edited, templates: '{}'})).toThrow('项目模板必须是一个 JSON 数组。');
  expect(settingsRequest({...edited, templates: '[]', exclusions: ' a \n\n b '}).exclusions).toEqual(['a', 'b']);
});
