// How skills are shown: curated texts for well-known skill names, a plain fallback for the
// rest, the groups of the list and the comparison of a saved version with the current text.
import {currentLanguage} from '../i18n.js';

export const TOPICS = Object.freeze([
  ['development', '开发'],
  ['design', '设计'],
  ['planning', '规划'],
  ['content', '内容'],
  ['video', '视频'],
  ['operations', '运营'],
  ['other', '其他'],
]);

const pair = (zh, en) => ({zh, en});

const CURATED = Object.freeze({
  'code-review': {
    title: pair('代码评审', 'Code review'),
    summary: pair('按项目约定检查改动中的缺陷、风险和遗漏的测试。', 'Checks a change for defects, risks and missing tests against the project\'s rules.'),
    input: pair('一组改动或一个分支', 'A change set or a branch'),
    output: pair('按严重程度排列的评审意见', 'Review comments ordered by severity'),
    topic: 'development',
  },
  'write-tests': {
    title: pair('补写测试', 'Write tests'),
    summary: pair('为指定模块补上覆盖主要路径和边界情况的测试。', 'Adds tests for a module that cover its main paths and edge cases.'),
    input: pair('模块路径和要覆盖的行为', 'The module and the behaviour to cover'),
    output: pair('新的测试文件和运行结果', 'New test files and their run'),
    topic: 'development',
  },
  'release-notes': {
    title: pair('发布说明', 'Release notes'),
    summary: pair('从提交记录和已确认的决定整理面向用户的发布说明。', 'Turns commits and confirmed decisions into user-facing release notes.'),
    input: pair('版本范围', 'A version range'),
    output: pair('分段的发布说明草稿', 'A sectioned draft of the notes'),
    topic: 'content',
  },
  'weekly-review': {
    title: pair('每周整理', 'Weekly review'),
    summary: pair('汇总本周的记录、决定和待办，写成一份周记。', 'Gathers the week\'s records, decisions and open items into one weekly note.'),
    input: pair('本周的日期范围', 'The week\'s dates'),
    output: pair('一篇每周整理', 'A weekly note'),
    topic: 'planning',
  },
  'ui-polish': {
    title: pair('界面打磨', 'Interface polish'),
    summary: pair('检查页面的间距、对齐、文字和状态，给出可直接修改的建议。', 'Checks a page\'s spacing, alignment, wording and states and proposes concrete fixes.'),
    input: pair('页面截图或组件路径', 'A screenshot or a component'),
    output: pair('逐项修改建议', 'A list of fixes'),
    topic: 'design',
  },
  'video-outline': {
    title: pair('视频大纲', 'Video outline'),
    summary: pair('把素材和要点整理成分镜式的视频大纲。', 'Turns material and key points into a shot-by-shot video outline.'),
    input: pair('主题和素材清单', 'A topic and a list of material'),
    output: pair('分段大纲与旁白要点', 'An outline with narration points'),
    topic: 'video',
  },
  'incident-report': {
    title: pair('故障复盘', 'Incident report'),
    summary: pair('按时间线整理故障经过、原因和改进项。', 'Writes up an incident as a timeline with causes and follow-ups.'),
    input: pair('告警、日志和聊天记录', 'Alerts, logs and chat'),
    output: pair('复盘文档', 'An incident write-up'),
    topic: 'operations',
  },
});

export const DEFAULT_INPUT = pair('请查看技能原文中的要求', 'See the requirements in the skill\'s text');
export const DEFAULT_OUTPUT = pair('以技能原文约定为准', 'As the skill\'s text specifies');

function cut(text, limit) {
  const value = String(text ?? '');
  return value.length > limit ? `${value.slice(0, limit)}…` : value;
}

// The texts shown for a skill, in the current language.
export function skillDisplay(skill, lang = currentLanguage()) {
  const curated = CURATED[skill.name];
  const pick = (value) => (typeof value === 'string' ? value : value[lang] ?? value.zh);
  if (!curated) {
    return {
      title: skill.name,
      summary: cut(skill.description, 150),
      input: pick(DEFAULT_INPUT),
      output: pick(DEFAULT_OUTPUT),
      topic: 'other',
    };
  }
  return {
    title: pick(curated.title),
    summary: pick(curated.summary),
    input: pick(curated.input),
    output: pick(curated.output),
    topic: curated.topic,
  };
}

// Every text a search may match: name, description, path and the display texts in both
// languages.
export function skillSearchText(skill) {
  const parts = [skill.name, skill.description, skill.path];
  for (const lang of ['zh', 'en']) {
    const shown = skillDisplay(skill, lang);
    parts.push(shown.title, shown.summary);
  }
  return parts.join('\n').toLowerCase();
}

export const GROUPS = Object.freeze([
  ['general', '通用技能'],
  ['project', '项目技能'],
  ['vendor', '第三方技能'],
  ['test', '测试示例'],
]);

export function skillGroup(skill, ownLibraryIds) {
  if (!ownLibraryIds.has(skill.libraryId)) return 'test';
  const path = String(skill.path ?? '');
  if (path.startsWith('.agents/skills/') || path.startsWith('projects/')) return 'project';
  if (path.startsWith('vendor/')) return 'vendor';
  return 'general';
}

// The lines only in the saved text ("- ") then the lines only in the current text ("+ ");
// an empty list when both hold the same lines.
export function lineDifference(saved, current) {
  const oldLines = String(saved ?? '').split('\n');
  const newLines = String(current ?? '').split('\n');
  const oldSet = new Set(oldLines);
  const newSet = new Set(newLines);
  return [
    ...oldLines.filter((line) => !newSet.has(line)).map((line) => `- ${line}`),
    ...newLines.filter((line) => !oldSet.has(line)).map((line) => `+ ${line}`),
  ];
}
