// The memory page: files, records, skills and suggestions to review.
import {useState} from 'react';
import {tr} from '../i18n.js';
import {navigate} from '../router.js';
import {TabList, TabPanel} from '../components/Tabs.jsx';
import {FilesTab} from './FilesTab.jsx';
import {RecordEditor} from './RecordEditor.jsx';
import {RecordsTab} from './RecordsTab.jsx';
import {SkillsTab} from './SkillsTab.jsx';
import {SuggestionsTab} from './SuggestionsTab.jsx';

const TABS = [
  ['files', '资料'],
  ['records', '记录'],
  ['skills', '技能'],
  ['suggestions', '待确认'],
];

export function MemoryPage({route}) {
  const tab = TABS.some(([id]) => id === route.tab) ? route.tab : 'files';
  const [writing, setWriting] = useState(false);
  return (
    <section className="page memory-page">
      <div className="heading">
        <h1 tabIndex={-1}>{tr('记忆')}</h1>
        <div className="actions">
          <button type="button" className="btn primary" onClick={() => setWriting(true)}>
            {tr('记一条')}
          </button>
        </div>
      </div>
      <TabList
        name="memory"
        label={tr('记忆')}
        tabs={TABS.map(([id, label]) => [id, tr(label)])}
        chosen={tab}
        onChoose={(id) => navigate('memory', {tab: id}, {replace: !route.reading})}
      />
      <TabPanel name="memory" chosen={tab}>
        {tab === 'files' && <FilesTab route={route} />}
        {tab === 'records' && <RecordsTab />}
        {tab === 'skills' && <SkillsTab />}
        {tab === 'suggestions' && <SuggestionsTab />}
      </TabPanel>
      {writing && <RecordEditor onClose={() => setWriting(false)} />}
    </section>
  );
}
