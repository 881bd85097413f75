// The guide: three steps with pictures, and the questions people ask first.
import {tr, useLanguage} from '../i18n.js';
import {navigate} from '../router.js';
import {useAddLibrary} from './addLibrary.js';
import {SubPage} from './ui.jsx';
import connectZh from './guide/connect-zh.png';
import connectEn from './guide/connect-en.png';
import connectDoneZh from './guide/connect-done-zh.png';
import importZh from './guide/import-zh.png';
import importEn from './guide/import-en.png';
import importDoneZh from './guide/import-done-zh.png';
import everydayZh from './guide/everyday-zh.png';
import everydayEn from './guide/everyday-en.png';
import saveChatZh from './guide/save-chat-zh.png';
import saveChatEn from './guide/save-chat-en.png';

// Per step its pictures in each language; the finished connection and the finished import
// exist only in Chinese and are left out in English.
export const STEPS = Object.freeze([
  {
    title: '接入 AI',
    text: '打开「接入授权」，在 Claude Code 或 Codex 的卡片上点「接入」。重新打开客户端后，AI 就能读取你允许的资料。',
    pictures: {zh: [connectZh, connectDoneZh], en: [connectEn]},
  },
  {
    title: '导入以前的对话',
    text: '在「设置」的「导入本机 AI 对话」里勾选要导入的对话，点「导入所选」。导入的内容先作为待确认记录保存。',
    pictures: {zh: [importZh, importDoneZh], en: [importEn]},
  },
  {
    title: '在对话里直接问',
    text: '在 AI 对话里照常提问，例如“上次我们为什么选了这个方案？”。想留下这次对话时，对 AI 说“保存这次对话”。',
    pictures: {zh: [everydayZh, saveChatZh], en: [everydayEn, saveChatEn]},
  },
]);

function Questions() {
  const addLibrary = useAddLibrary();
  const questions = [
    ['资料保存在哪里？怎么查看？', '打开记忆管理', () => navigate('memory')],
    ['想再加一个资料文件夹？', '添加资料库', addLibrary],
    ['AI 能用哪些技能？', '查看技能', () => navigate('memory', {tab: 'skills'})],
    ['怎样控制 AI 能读哪些资料？', '打开接入授权', () => navigate('agent-access')],
    ['文件改坏或删掉了怎么办？', '找回资料', () => navigate('settings', {sub: 'recovery'})],
  ];
  return (
    <section className="card set-section">
      <h2>{tr('常见问题')}</h2>
      <ul className="set-list set-questions">
        {questions.map(([question, label, go]) => (
          <li key={question} className="set-library-row">
            <span>{tr(question)}</span>
            <button type="button" className="btn small" onClick={go}>
              {tr(label)}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

export function GuidePage() {
  const {lang} = useLanguage();
  return (
    <SubPage title={tr('使用指南')} subtitle={tr('三步开始，让 AI 记得你的项目。')}>
      <ol className="set-steps">
        {STEPS.map((step, index) => (
          <li key={step.title} className="card set-step">
            <span className="set-step-number">{index + 1}</span>
            <div>
              <h2>{tr(step.title)}</h2>
              <p>{tr(step.text)}</p>
              <div className="set-pictures">
                {step.pictures[lang === 'zh' ? 'zh' : 'en'].map((source) => (
                  <img key={source} src={source} alt={tr(step.title)} />
                ))}
              </div>
            </div>
          </li>
        ))}
      </ol>
      <Questions />
    </SubPage>
  );
}
