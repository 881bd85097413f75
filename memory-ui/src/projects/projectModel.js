// The projects page's reading of the workspace state and of the client's state.

export const CURRENT_PROJECT_KEY = 'quorl.memory.current-project';
export const ENVIRONMENT_KEY_PREFIX = 'quorl.memory.environment.';
export const ENVIRONMENT_APPLIED_FLAG = 'quorlMemoryEnvironmentApplied';

export const CLIENTS = Object.freeze([
  {id: 'codex', label: 'Codex CLI'},
  {id: 'claude-code', label: 'Claude Code'},
]);

export function projectKey(manifestId, projectId) {
  return JSON.stringify([manifestId, projectId]);
}

// Every active project of every library, labelled "project · library".
export function activeProjects(workspace) {
  const list = [];
  for (const library of workspace?.brains ?? []) {
    const manifest = library.manifest ?? {};
    for (const project of manifest.projects ?? []) {
      if (project.status !== 'active') continue;
      list.push({
        key: projectKey(manifest.id, project.id),
        libraryId: library.libraryId,
        projectId: project.id,
        name: project.name,
        libraryName: manifest.name,
        path: project.path,
        label: `${project.name} · ${manifest.name}`,
      });
    }
  }
  return list;
}

function copyMatches(copy, client) {
  const name = String(copy?.name ?? '').toLowerCase();
  return name === client.id || name === client.label.toLowerCase();
}

// What the chosen environment and client allow.
export function conditions(state, environment, clientId) {
  const client = CLIENTS.find((entry) => entry.id === clientId) ?? CLIENTS[0];
  const runtime = state?.runtime ?? {};
  const connectable = runtime.platform === 'windows' && (state?.apps ?? []).includes(client.id);
  const copyPrepared = (state?.copies ?? []).some((copy) => copyMatches(copy, client) && copy.version);
  const session = environment ? state?.sessions?.[environment.id] : null;
  const launchable =
    connectable &&
    copyPrepared &&
    runtime.protectedLaunch === true &&
    Boolean(environment?.nodeId) &&
    !environment?.running &&
    !session?.running;
  return {connectable, copyPrepared, launchable};
}

// A grant answer is shown only for the selection it was asked for.
export function selectionKey(project, environmentId, clientId) {
  if (!project || !environmentId) return null;
  return JSON.stringify([project.libraryId, project.projectId, environmentId, clientId]);
}

// The name of a project of a library, else its identifier.
export function projectNameOf(workspace, libraryId, projectId) {
  if (!projectId) return '';
  const library = (workspace?.brains ?? []).find((entry) => entry.libraryId === libraryId);
  const project = (library?.manifest?.projects ?? []).find((entry) => entry.id === projectId);
  return project?.name ?? projectId;
}
