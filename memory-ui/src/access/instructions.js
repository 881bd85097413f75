// Ready-made requests a user can paste into a connected AI client. The agent tools are served
// under the name "recallory".

// A marker the client's own session log will hold, so the conversation can be found on import.
export function importMarker(uuid = crypto.randomUUID()) {
  return `cairn-${String(uuid).toLowerCase().replace(/[^a-z0-9-]/g, '')}`;
}

export const SAMPLE_REQUESTS = Object.freeze([
  ['查一下这个项目以前关于发布流程的决定。', 'Look up what this project decided about releases before.'],
  ['开始前先看看有没有能用的技能。', 'Before you start, check which skills could help.'],
  ['把今天讨论的要点整理成一条记忆建议。', 'Turn today\'s key points into a memory suggestion.'],
]);

export function instructionTexts(lang, marker = importMarker()) {
  if (lang === 'en') {
    return [
      {
        title: 'Save this conversation',
        text: [
          `Save this conversation to project memory (server "recallory"). Import marker: ${marker}`,
          '1. Call list_sources and list_projects to choose the source and the project (leave the project empty for global content).',
          '2. Call import_conversation with sourceId, projectId and the import marker above.',
          '3. On CLIENT_NOT_AUTHORIZED, tell me to enable this client under AI access in Quorl; on NOT_ALLOWED, the source or project is outside your access; on SESSION_NOT_FOUND, the marker is not in the local session log yet: make sure this message was sent, then retry; on TOO_LARGE, save the conversation in parts; on PRIVATE_CONTENT, it holds private content and was not saved.',
        ].join('\n'),
      },
      {
        title: 'Look things up first',
        text: 'Before you start, use search_skills of "recallory" to find skills for this task, then search_memory for related memory, and tell me what you found before you act.',
      },
      {
        title: 'Save a work summary',
        text: 'When you are done, use submit_activity of "recallory" to submit a summary of this work: what you did, which files changed and what is still open.',
      },
      {
        title: 'Record a decision',
        text: 'Submit the decision we just made with propose_memory of "recallory", with kind "decision", stating the decision and its reasons. I will confirm it in Quorl.',
      },
      {
        title: 'Build a handoff',
        text: 'Use list_projects of "recallory" to find the current project, then call build_handoff to write a handoff, and tell me where it was saved.',
      },
    ];
  }
  return [
    {
      title: '保存当前对话',
      text: [
        `请把当前对话保存到项目记忆（资料服务名为 recallory）。导入标记：${marker}`,
        '1. 先调用 list_sources 和 list_projects，选定资料来源和项目（全局资料则项目留空）。',
        '2. 调用 import_conversation，传入 sourceId、projectId 和上面的导入标记。',
        '3. 返回 CLIENT_NOT_AUTHORIZED 时，请提醒我在 Quorl 的「接入授权」中启用此客户端；NOT_ALLOWED 表示所选来源或项目不在读取范围内；SESSION_NOT_FOUND 表示本机会话记录里还没有导入标记，请确认这条消息已发送后重试；TOO_LARGE 表示对话过长，请分段保存；PRIVATE_CONTENT 表示对话含私密内容，没有保存。',
      ].join('\n'),
    },
    {
      title: '开始前先查一查',
      text: '开始前，请先用 recallory 的 search_skills 查找适合这个任务的技能，再用 search_memory 查找相关记忆，把找到的要点告诉我后再动手。',
    },
    {
      title: '保存工作摘要',
      text: '完成后，请用 recallory 的 submit_activity 提交本次工作的摘要：做了什么、改了哪些文件、还有什么没完成。',
    },
    {
      title: '记录一个决定',
      text: '请把我们刚刚确定的决定用 recallory 的 propose_memory 提交为建议，kind 设为 decision，写清楚决定内容和理由。提交后由我在 Quorl 中确认。',
    },
    {
      title: '生成交接资料',
      text: '请先用 recallory 的 list_projects 找到当前项目，再调用 build_handoff 生成交接资料，并告诉我保存的位置。',
    },
  ];
}
