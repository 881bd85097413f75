// Fills the drawing for the picture named by the fragment. Texts are ours; no data from outside.
const T = {
  zh: {
    access: '接入授权', accessSub: '让你的 AI 工具读取允许的资料', claude: 'Claude Code', codex: 'Codex',
    found: '已在本机找到', more: '还支持 3 个客户端（本机未安装）', connect: '接入', connected: '✓ 已接入 · 重新打开客户端后可用',
    lastUsed: '✓ 已接入 · 最近使用 今天 10:24', disconnect: '断开',
    settings: '记忆设置', importTitle: '导入本机 AI 对话', importSub: '选择要保存为记录的对话',
    all: '全部 5', fromClaude: 'Claude Code 3', fromCodex: 'Codex 2', chooseAll: '全选未导入',
    items: [['把首页改成响应式布局', 'Claude Code · 昨天', true], ['整理发布检查清单', 'Codex · 11-28', true],
            ['为什么选 SQLite 做本地索引', 'Claude Code · 11-26', true], ['调试登录回调', 'Codex · 11-20 · 已导入', false]],
    importChosen: '导入所选（3）', imported: '已导入 3 个对话，保存为待确认记录。',
    records: '记录', draft: '待确认', decision: '决定', conversation: '会话',
    chat: 'AI 对话', ask: '上次我们为什么选了 SQLite 做本地索引？',
    answer: '因为资料都在本机，SQLite 不需要单独的服务，备份时只是一个文件；当时也比较过全文检索的速度。',
    cite: '来自记录：选择 SQLite 作为本地索引 · 11-26 已确认',
    tool: 'recallory · search_memory', save: '保存这次对话', saved: '已保存到「我的资料库」，等你在「待确认」里确认。',
    toolSave: 'recallory · import_conversation', input: '问问你的项目…',
  },
  en: {
    access: 'AI access', accessSub: 'Let your AI tools read what you allow', claude: 'Claude Code', codex: 'Codex',
    found: 'Found on this computer', more: '3 more clients supported (not installed here)', connect: 'Connect', connected: '✓ Connected · available after reopening the client',
    lastUsed: '✓ Connected', disconnect: 'Disconnect',
    settings: 'Memory settings', importTitle: 'Import local AI conversations', importSub: 'Choose the conversations to keep as records',
    all: 'All 5', fromClaude: 'Claude Code 3', fromCodex: 'Codex 2', chooseAll: 'Select all new',
    items: [['Make the home page responsive', 'Claude Code · yesterday', true], ['Release checklist', 'Codex · Nov 28', true],
            ['Why SQLite for the local index', 'Claude Code · Nov 26', true], ['Debug the sign-in callback', 'Codex · Nov 20 · imported', false]],
    importChosen: 'Import selected (3)', imported: '3 conversations imported as drafts.',
    records: 'Records', draft: 'Draft', decision: 'Decision', conversation: 'Conversation',
    chat: 'AI chat', ask: 'Why did we pick SQLite for the local index last time?',
    answer: 'Everything stays on this computer, SQLite needs no separate service, and a backup is a single file. Full-text search speed was compared too.',
    cite: 'From record: SQLite as the local index · confirmed Nov 26',
    tool: 'recallory · search_memory', save: 'Save this conversation', saved: 'Saved to “My library”; confirm it under Drafts.',
    toolSave: 'recallory · import_conversation', input: 'Ask about your project…',
  },
};

const el = (tag, className, text) => {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
};
const put = (parent, ...children) => { children.forEach((child) => parent.append(child)); return parent; };

function pointAt(node, dx = -6, dy = 8) {
  const box = node.getBoundingClientRect();
  const cursor = document.getElementById('cursor');
  cursor.hidden = false;
  cursor.style.left = `${box.right + dx}px`;
  cursor.style.top = `${box.bottom + dy}px`;
}

function connect(t, done) {
  const content = document.getElementById('content');
  document.getElementById('title').textContent = t.access;
  put(content, el('h1', '', t.access), el('p', 'sub', t.accessSub));
  const cards = el('div', 'cards');
  let target = null;
  for (const [name, first] of [[t.claude, true], [t.codex, false]]) {
    const card = put(el('div', 'card'), el('h2', '', name));
    if (done && first) {
      put(card, el('div', 'ok', t.connected), el('span', 'btn', t.disconnect));
    } else {
      const button = el('span', first ? 'btn primary glow' : 'btn', t.connect);
      put(card, el('div', 'muted', t.found), button);
      if (first) target = button;
    }
    cards.append(card);
  }
  content.append(cards);
  content.append(el('p', 'muted', t.more));
  if (target) pointAt(target);
}

function importList(t, done) {
  const content = document.getElementById('content');
  document.getElementById('title').textContent = t.settings;
  put(content, el('h1', '', t.importTitle), el('p', 'sub', t.importSub));
  if (done) {
    content.append(el('div', 'notice', t.imported));
    put(content, el('h1', '', t.records));
    for (const [title, , chosen] of t.items.slice(0, 3)) {
      if (!chosen) continue;
      put(content, put(el('div', 'row'), el('span', 'badge teal', t.conversation), el('span', 'grow', title),
                       el('span', 'badge amber', t.draft)));
    }
    return;
  }
  put(content, put(el('div', 'row'), el('span', 'badge teal', t.all), el('span', 'badge', t.fromClaude),
                   el('span', 'badge', t.fromCodex), el('span', 'grow'), el('span', 'ok', t.chooseAll)));
  for (const [title, meta, chosen] of t.items) {
    put(content, put(el('div', 'row'), el('span', chosen ? 'box on' : 'box'), el('span', 'grow', title),
                     el('span', 'muted', meta)));
  }
  const button = el('span', 'btn primary glow', t.importChosen);
  content.append(button);
  pointAt(button);
}

function chat(t, saving) {
  const content = document.getElementById('content');
  document.getElementById('title').textContent = t.chat;
  const chatBox = el('div', 'chat');
  if (saving) {
    put(chatBox, el('div', 'bubble me', t.save), el('div', 'tool', t.toolSave));
    put(chatBox, el('div', 'bubble ai', t.saved));
  } else {
    put(chatBox, el('div', 'bubble me', t.ask), el('div', 'tool', t.tool));
    put(chatBox, put(el('div', 'bubble ai', t.answer), el('div', 'cite', t.cite)));
  }
  content.append(chatBox);
  document.querySelector('.window').append(el('div', 'prompt', t.input));
}

const [kind, lang] = (() => {
  const name = location.hash.slice(1);
  const cut = name.lastIndexOf('-');
  return [name.slice(0, cut), name.slice(cut + 1)];
})();
document.documentElement.lang = lang === 'zh' ? 'zh-CN' : 'en';
const texts = T[lang];
({
  connect: () => connect(texts, false),
  'connect-done': () => connect(texts, true),
  import: () => importList(texts, false),
  'import-done': () => importList(texts, true),
  everyday: () => chat(texts, false),
  'save-chat': () => chat(texts, true),
})[kind]();
