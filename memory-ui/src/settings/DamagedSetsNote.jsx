// Under a file's version list: the recovery points that could not be read, whose versions the
// list cannot show, so a version missing from it is never missing without a word.
import {tr} from '../i18n.js';

export function DamagedSetsNote({count}) {
  if (!(count > 0)) return null;
  return <p className="message warning">{tr('有 {0} 个恢复点已损坏，无法读取，其中的版本没有列出。', null, count)}</p>;
}
