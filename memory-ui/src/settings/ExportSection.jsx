// Exporting every library into one package.
import {useState} from 'react';
import {brain} from '../bridge.js';
import {tr} from '../i18n.js';
import {formatSize} from '../format.js';
import {useSnapshot} from '../snapshot.js';
import {userLibraries} from './model.js';
import {ErrorLine, Section, useAction} from './ui.jsx';

export function ExportSection() {
  const {snapshot} = useSnapshot();
  const [result, setResult] = useState(null);
  const action = useAction();
  const chosen = userLibraries(snapshot);

  const exportAll = () =>
    action.run(async () => {
      if (chosen.length === 0) throw '请先添加本地资料库。';
      setResult(null);
      setResult(await brain.exportBrain({libraryIds: chosen.map((library) => library.id), includeMedia: false}));
    });

  const left = Number(result?.excluded?.protected ?? 0) + Number(result?.excluded?.private ?? 0);

  return (
    <Section title={tr('导出')} note={tr('把资料库导出为一个资料包，可在别的电脑上导入。')}>
      <div className="set-actions">
        <button type="button" className="btn" disabled={action.busy || !snapshot} onClick={exportAll}>
          {action.busy ? tr('正在导出…') : tr('导出资料包')}
        </button>
      </div>
      <ErrorLine error={action.error} />
      {result && (
        <div className="message notice">
          <p>{tr('已导出 {0} 个文件，共 {1}。', null, result.files ?? 0, formatSize(result.bytes))}</p>
          <p className="mono">{result.path}</p>
          {left > 0 && <p>{tr('{0} 项受保护或私密的内容没有导出。', null, left)}</p>}
        </div>
      )}
    </Section>
  );
}
