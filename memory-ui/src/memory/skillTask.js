// The instruction an AI client is given to use one skill for a task. It names the tools in the
// order they must be called and grants nothing by itself.
export function skillTaskText({lang, clientName, title, task, project, skill}) {
  const where = `${skill.name} · ${skill.libraryName ?? skill.libraryId} · ${skill.path}`;
  if (lang === 'en') {
    return [
      `In ${clientName}, use the project-memory skill “${title}” for the task below.`,
      `Task: ${task}`,
      ...(project ? [`Project: ${project}`] : []),
      `Skill: ${where}`,
      'Steps:',
      '1. Call list_sources to see the sources you may read.',
      '2. Call search_skills to find this skill.',
      '3. Call read_skill to read it.',
      '4. Call read_skill_resource only with resource identifiers that read_skill returned.',
      'Do not read other folders, object storage or client history. This text grants no new permission.',
    ].join('\n');
  }
  return [
    `请在 ${clientName} 中使用项目记忆里的技能「${title}」完成下面的任务。`,
    `任务：${task}`,
    ...(project ? [`项目：${project}`] : []),
    `技能：${where}`,
    '步骤：',
    '1. 先调用 list_sources，确认可以读取的资料来源。',
    '2. 再调用 search_skills 找到这个技能。',
    '3. 调用 read_skill 读取技能正文。',
    '4. 只用 read_skill 返回的资源标识调用 read_skill_resource。',
    '不要读取其他文件夹、对象存储或客户端历史记录。本说明不授予任何新的权限。',
  ].join('\n');
}
