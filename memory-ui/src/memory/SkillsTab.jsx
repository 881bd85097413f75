// The skills tab: every skill of every library, grouped, searchable and filtered.
import {useEffect, useMemo, useState} from 'react';
import {brain} from '../bridge.js';
import {PickList} from '../components/PickList.jsx';
import {errorText, tr, useLanguage} from '../i18n.js';
import {useLatest} from '../latest.js';
import {useRefreshCounter, useSnapshot} from '../snapshot.js';
import {ownLibraries} from './labels.js';
import {GROUPS, skillDisplay, skillGroup, skillSearchText, TOPICS} from './skillCatalog.js';
import {SkillDetail} from './SkillDetail.jsx';

export const WARNINGS_SHOWN = 30;

// Changes whenever a library's state does, so the list is read again.
function librariesKey(snapshot) {
  return JSON.stringify(
    (snapshot?.libraries ?? []).map((library) => [library.id, library.status, library.lastSync, library.localPath]),
  );
}

export function SkillsTab() {
  const {lang} = useLanguage();
  const {snapshot} = useSnapshot();
  const refresh = useRefreshCounter();
  const [query, setQuery] = useState('');
  const [topic, setTopic] = useState('');
  const [libraryId, setLibraryId] = useState('');
  const [showTests, setShowTests] = useState(false);
  const [open, setOpen] = useState(null);
  const skills = useLatest(() => brain.listSkills());
  const run = skills.run;
  const key = librariesKey(snapshot);

  useEffect(() => {
    run();
  }, [key, refresh, run]);

  const own = useMemo(() => new Set(ownLibraries(snapshot).map((library) => library.id)), [snapshot]);
  const items = skills.value?.items ?? [];
  const warnings = skills.value?.warnings ?? [];
  const libraries = [...new Map(items.map((item) => [item.libraryId, item.libraryName])).entries()];
  const tests = items.filter((item) => skillGroup(item, own) === 'test');
  const needle = query.trim().toLowerCase();
  const shown = items.filter(
    (item) =>
      (showTests || skillGroup(item, own) !== 'test') &&
      (!libraryId || item.libraryId === libraryId) &&
      (!topic || skillDisplay(item, lang).topic === topic) &&
      (!needle || skillSearchText(item).includes(needle)),
  );
  const collator = new Intl.Collator(lang === 'zh' ? 'zh-CN' : 'en');
  const groups = GROUPS.map(([id, label]) => ({
    id,
    label,
    items: shown
      .filter((item) => skillGroup(item, own) === id)
      .sort((a, b) => collator.compare(skillDisplay(a, lang).title, skillDisplay(b, lang).title)),
  })).filter((group) => group.items.length > 0);

  return (
    <div className="skills-tab">
      <div className="row skills-filters">
        <input
          type="search"
          placeholder={tr('搜索技能')}
          value={query}
          maxLength={200}
          onChange={(event) => setQuery(event.target.value)}
        />
        <PickList
          value={topic}
          onChange={setTopic}
          label={tr('主题')}
          none={tr('全部主题')}
          choices={TOPICS.map(([code, label]) => [code, tr(label)])}
        />
        <PickList
          value={libraryId}
          onChange={setLibraryId}
          label={tr('资料库')}
          none={tr('全部资料库')}
          choices={libraries}
        />
        {tests.length > 0 && (
          <label className="check">
            <input type="checkbox" checked={showTests} onChange={(event) => setShowTests(event.target.checked)} />
            <span>
              {tr('显示测试示例')} ({tests.length})
            </span>
          </label>
        )}
      </div>
      {skills.error && <p className="message error">{errorText(skills.error)}</p>}
      {warnings.length > 0 && (
        <div className="message warning">
          {warnings.slice(0, WARNINGS_SHOWN).map((warning, index) => (
            <div key={index}>{String(warning)}</div>
          ))}
          {warnings.length > WARNINGS_SHOWN && <div>{tr('请按资料库筛选后查看其余提示。')}</div>}
        </div>
      )}
      {groups.length === 0 && skills.value && !skills.loading && <div className="empty">{tr('没有找到技能')}</div>}
      {groups.map((group) => (
        <section key={group.id} className="skill-group">
          <h3>{tr(group.label)}</h3>
          <div className="skill-grid">
            {group.items.map((item) => {
              const display = skillDisplay(item, lang);
              return (
                <button key={`${item.libraryId}:${item.path}`} type="button" className="item skill-card" onClick={() => setOpen(item)}>
                  <strong>{display.title}</strong>
                  <p className="catalog-excerpt">{display.summary}</p>
                  <p className="footnote">
                    {item.libraryName} · {item.name}
                  </p>
                </button>
              );
            })}
          </div>
        </section>
      ))}
      {open && <SkillDetail skill={open} onClose={() => setOpen(null)} />}
    </div>
  );
}
