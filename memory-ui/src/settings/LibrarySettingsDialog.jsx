// A library's settings: its name; for a local-only library an optional backup connection; for
// backups the schedule and the exclusions; for test libraries the automatic synchronisation.
import {useState} from 'react';
import {brain} from '../bridge.js';
import {tr} from '../i18n.js';
import {useNotices} from '../notices.jsx';
import {offerSnapshot, useSnapshot} from '../snapshot.js';
import {
  backupProfiles,
  cut,
  DEFAULT_BACKUP_TIME,
  defaultSchedule,
  isBackupMode,
  isLocalOnly,
  isTestLibrary,
  systemTimeZone,
  WEEKDAYS,
} from './model.js';
import {Dialog, ErrorLine, Field, DialogFooter, useAction} from './ui.jsx';

const NAME_LIMIT = 80;
const HOURS = Array.from({length: 24}, (_, hour) => hour);

function initialForm(library) {
  const schedule = {...defaultSchedule(isTestLibrary(library) ? 'manual' : 'daily'), ...(library.schedule ?? {})};
  if (!schedule.time) schedule.time = DEFAULT_BACKUP_TIME;
  if (!schedule.timeZone) schedule.timeZone = systemTimeZone();
  if (!(Number(schedule.weekday) >= 1 && Number(schedule.weekday) <= 7)) schedule.weekday = 1;
  if (isLocalOnly(library)) schedule.kind = 'daily';
  return {
    name: library.name ?? '',
    profileId: '',
    schedule,
    excludes: (library.excludes ?? []).join('\n'),
    allowDeletes: Boolean(library.allowDeletes),
  };
}

// The changes `updateLibrary` takes for the form.
export function libraryChanges(library, form) {
  const schedule = {...form.schedule, intervalMinutes: Number(form.schedule.intervalMinutes)};
  return {
    name: form.name.trim(),
    schedule: isLocalOnly(library) ? {...schedule, kind: 'manual'} : schedule,
    allowDeletes: isTestLibrary(library) ? Boolean(form.allowDeletes) : false,
    excludes: form.excludes
      .split('\n')
      .map((line) => line.trim())
      .filter(Boolean),
  };
}

export function checkLibrarySettings(library, form) {
  if (!form.name.trim()) return '请填写资料库名称。';
  if (isTestLibrary(library) && form.schedule.kind === 'interval') {
    const minutes = Number(form.schedule.intervalMinutes);
    if (!Number.isInteger(minutes) || minutes < 1 || minutes > 1440) return '同步间隔须为 1 到 1440 分钟。';
  }
  return null;
}

function BackupSchedule({schedule, onChange}) {
  return (
    <>
      <div className="segmented" role="group" aria-label={tr('备份计划')}>
        {[
          ['manual', '手动'],
          ['daily', '每天'],
          ['weekly', '每周'],
        ].map(([kind, label]) => (
          <button key={kind} type="button" aria-pressed={schedule.kind === kind} onClick={() => onChange({kind})}>
            {tr(label)}
          </button>
        ))}
      </div>
      {schedule.kind !== 'manual' && (
        <div className="two">
          <Field label={tr('时间')}>
            <input type="time" value={schedule.time} onChange={(event) => onChange({time: event.target.value})} />
          </Field>
          <Field label={tr('时区')}>
            <input value={schedule.timeZone} onChange={(event) => onChange({timeZone: event.target.value})} />
          </Field>
          {schedule.kind === 'weekly' && (
            <Field label={tr('星期')}>
              <select value={schedule.weekday} onChange={(event) => onChange({weekday: Number(event.target.value)})}>
                {[1, 2, 3, 4, 5, 6, 7].map((day) => (
                  <option key={day} value={day}>
                    {tr(WEEKDAYS[day % 7])}
                  </option>
                ))}
              </select>
            </Field>
          )}
        </div>
      )}
    </>
  );
}

function TestSchedule({schedule, onChange}) {
  return (
    <>
      <div className="segmented" role="group" aria-label={tr('自动同步')}>
        {[
          ['manual', '仅手动同步'],
          ['interval', '按固定间隔同步'],
          ['window', '在每日时间窗同步'],
        ].map(([kind, label]) => (
          <button key={kind} type="button" aria-pressed={schedule.kind === kind} onClick={() => onChange({kind})}>
            {tr(label)}
          </button>
        ))}
      </div>
      {schedule.kind === 'interval' && (
        <Field label={tr('间隔（分钟）')}>
          <input
            type="number"
            min={1}
            max={1440}
            value={schedule.intervalMinutes}
            onChange={(event) => onChange({intervalMinutes: event.target.value})}
          />
        </Field>
      )}
      {schedule.kind === 'window' && (
        <div className="two">
          {[
            ['windowStart', '开始'],
            ['windowEnd', '结束'],
          ].map(([key, label]) => (
            <Field key={key} label={tr(label)}>
              <select value={schedule[key]} onChange={(event) => onChange({[key]: Number(event.target.value)})}>
                {HOURS.map((hour) => (
                  <option key={hour} value={hour}>
                    {String(hour).padStart(2, '0')}:00
                  </option>
                ))}
              </select>
            </Field>
          ))}
        </div>
      )}
    </>
  );
}

export function LibrarySettingsDialog({library, onClose}) {
  const {snapshot} = useSnapshot();
  const {notify} = useNotices();
  const [form, setForm] = useState(() => initialForm(library));
  const action = useAction();
  const set = (changes) => setForm((held) => ({...held, ...changes}));
  const setSchedule = (changes) => setForm((held) => ({...held, schedule: {...held.schedule, ...changes}}));
  const localOnly = isLocalOnly(library);
  const gettingBackup = localOnly && Boolean(form.profileId);
  const showsBackup = isBackupMode(library) || gettingBackup;

  const save = (event) => {
    event.preventDefault();
    action.run(async () => {
      const refusal = checkLibrarySettings(library, form);
      if (refusal) throw refusal;
      const changes = libraryChanges(library, form);
      let answer = await brain.updateLibrary(library.id, changes);
      offerSnapshot(answer);
      if (gettingBackup) {
        offerSnapshot(await brain.attachBackup(library.id, form.profileId));
        answer = await brain.updateLibrary(library.id, {schedule: {...form.schedule}});
        offerSnapshot(answer);
      }
      notify(tr('资料库设置已保存'));
      onClose();
    });
  };

  return (
    <Dialog
      title={tr('资料库设置')}
      onClose={onClose}
      footer={<DialogFooter form="set-library-settings" label={tr('保存')} disabled={action.busy} onCancel={onClose} />}
    >
      {/* The page checks the form itself and says what is wrong; the engine's own checks of
          the number field would stop the submit without a word. */}
      <form id="set-library-settings" className="set-form" noValidate onSubmit={save}>
        <Field label={tr('显示名称')}>
          <input
            value={form.name}
            maxLength={NAME_LIMIT}
            onChange={(event) => set({name: cut(event.target.value, NAME_LIMIT)})}
          />
        </Field>
        {localOnly && (
          <Field label={tr('备份位置')}>
            <select value={form.profileId} onChange={(event) => set({profileId: event.target.value})}>
              <option value="">{tr('暂不添加，继续仅本地使用')}</option>
              {backupProfiles(snapshot).map((profile) => (
                <option key={profile.id} value={profile.id}>
                  {profile.name}
                </option>
              ))}
            </select>
          </Field>
        )}
        {showsBackup && (
          <>
            <span className="set-label">{tr('备份计划')}</span>
            <BackupSchedule schedule={form.schedule} onChange={setSchedule} />
          </>
        )}
        {isTestLibrary(library) && (
          <>
            <span className="set-label">{tr('自动同步')}</span>
            <TestSchedule schedule={form.schedule} onChange={setSchedule} />
            <label className="set-check">
              <input
                type="checkbox"
                checked={form.allowDeletes}
                onChange={(event) => set({allowDeletes: event.target.checked})}
              />
              {tr('同步本地删除')}
            </label>
          </>
        )}
        {(showsBackup || isTestLibrary(library)) && (
          <Field label={tr('不备份的文件夹或文件（每行一个）')}>
            <textarea rows={4} value={form.excludes} onChange={(event) => set({excludes: event.target.value})} />
          </Field>
        )}
        <ErrorLine error={action.error} />
      </form>
    </Dialog>
  );
}
