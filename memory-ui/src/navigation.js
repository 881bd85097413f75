// The client's navigation sections, the same list and order as the workspace pages'.
export const quorlNavigation = Object.freeze([
  {id: 'home', zh: '首页', en: 'Home', icon: 'M3 11l9-7 9 7M5 9.5V20h5v-6h4v6h5V9.5'},
  {id: 'environments', zh: '环境', en: 'Environments', icon: 'M3 5h18v14H3zM3 9h18'},
  {id: 'nodes', zh: '节点', en: 'Network nodes', icon: 'M12 4L5 19M12 4l7 15M5 19h14'},
  {
    id: 'applicationRoutes',
    zh: '网络',
    en: 'App network',
    icon: 'M4 4h7v7H4zM13 4h7v7h-7zM4 13h7v7H4zM13 13h7v7h-7z',
  },
  {id: 'audit', zh: '日志', en: 'Activity log', icon: 'M6 3h9l4 4v14H6zM9 12h7M9 16h7M9 8h3'},
  {
    id: 'settings',
    zh: '设置',
    en: 'Settings',
    icon: 'M12 9a3 3 0 100 6 3 3 0 000-6zM12 2v3M12 19v3M2 12h3M19 12h3M5 5l2 2M17 17l2 2M19 5l-2 2M7 17l-2 2',
  },
  {id: 'projects', zh: '记忆', en: 'Project memory', icon: 'M3 6h7l2 2h9v12H3z'},
]);

// The workspace page's address for a section. "environments" carries the environment given,
// else the one this page was opened with.
export function sectionAddress(section, environmentId = null, search = window.location.search) {
  let address = `../index.html?section=${encodeURIComponent(section)}`;
  if (section !== 'environments') return address;
  const environment = environmentId || new URLSearchParams(search).get('environment');
  if (environment) address += `&environment=${encodeURIComponent(environment)}`;
  return address;
}

export function leaveFor(section, environmentId = null) {
  window.location.assign(sectionAddress(section, environmentId));
}
