// The backups form of one environment: its profile folder, new backups, import, the backup
// list with export, restore and delete, and archiving. Its buttons stay usable while busy.

const BACKUP_KINDS = Object.freeze({backup: "备份", archive: "归档", beforeRestore: "恢复前自动备份"});

// A kind the table does not name shows as it came.
function backupKindLabel(kind) {
  return Object.hasOwn(BACKUP_KINDS, kind) ? tx(BACKUP_KINDS[kind]) : String(kind ?? "");
}

function backupSize(bytes) {
  const count = Number(bytes) || 0;
  return count === 0 ? tx("0 字节") : (count / 1048576).toFixed(2) + " MiB";
}

function backupTime(seconds) {
  const at = new Date(Number(seconds) * 1000);
  if (Number.isNaN(at.getTime())) return "";
  return at.toLocaleString(QuorlI18n.locale(), {
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
    hourCycle: "h23",
  });
}

FORMS.backups = {
  wide: true,
  build(env) {
    const record = env || {};
    const backups = Array.isArray(record.backups) ? record.backups.filter((backup) => backup && typeof backup === "object") : [];
    const form = sheetForm("backups", env, {
      title: T("环境资料"),
      subtitle: [String(record.name ?? ""), " · ", T("独立目录、备份与恢复")],
      fields: [
        quorlEl(
          "div",
          {class: "backup-actions"},
          quorlEl("button", {type: "button", class: "btn", "data-action": "profile-folder"}, T("打开资料目录")),
          quorlEl("button", {type: "button", class: "btn", "data-action": "backup", "data-backup": "import"}, T("导入备份")),
          quorlEl("button", {type: "button", class: "btn primary", "data-action": "backup", "data-backup": "create"}, T("新建备份")),
        ),
        quorlEl(
          "p",
          {class: "message warning"},
          T(
            isMac()
              ? "本机快照含登录资料。导出时请在系统弹窗设置备份密码，导入前先双击磁盘映像解锁。请自行保管密码。每份最多 256 MiB，每个环境最多 20 份，恢复前会自动备份。"
              : "备份含 Cookie、登录资料与下载文件，且未加密，请按明文敏感数据保管。恢复前自动保留现有资料。单次备份最多 256 MiB（不含浏览器缓存），每个环境最多 20 份；满了请先删除旧备份，恢复也需要一个空位。",
          ),
        ),
        // The error line stands here, above the list, rather than at the foot.
        quorlEl("p", {class: "message form-error", hidden: true}),
        backups.length
          ? quorlEl("div", {class: "backup-list"}, backups.map(backupRow))
          : emptyBox("还没有备份", "环境停用时可备份；运行中的环境不能备份和恢复。"),
        quorlEl(
          "div",
          {class: "archive-line"},
          quorlEl("button", {type: "button", class: "btn", "data-action": "backup", "data-backup": "archive"}, T("归档当前资料…")),
          quorlEl("small", {class: "field-hint"}, T("归档会保留备份并建立空资料目录，沿用原有环境参数和指定的网络节点。")),
        ),
      ],
      buttons: null,
    });
    // This form has only "完成" at its foot, and its error line above the list.
    form.querySelector(":scope > .form-error").remove();
    form.querySelector(".sheet-foot").replaceChildren(quorlEl("span", {class: "grow"}), sheetActions(submitButton("完成")));
    return form;
  },
  submit() {
    closeSheet();
  },
};

function backupRow(backup) {
  const id = String(backup.id ?? "");
  return quorlEl(
    "div",
    {class: "backup-row"},
    quorlEl(
      "div",
      {class: "backup-facts"},
      quorlEl("strong", {}, backupTime(backup.createdAt)),
      quorlEl(
        "span",
        {class: "backup-meta"},
        T("{count} 个文件", {count: String(backup.files ?? 0)}),
        " · ",
        backupSize(backup.bytes),
        " · ",
        backupKindLabel(backup.kind),
      ),
    ),
    quorlEl(
      "div",
      {class: "backup-buttons"},
      quorlEl("button", {type: "button", class: "btn", "data-action": "backup", "data-backup": "export", "data-backup-id": id}, T("导出")),
      quorlEl("button", {type: "button", class: "btn", "data-action": "backup", "data-backup": "restore", "data-backup-id": id}, T("恢复")),
      quorlEl("button", {type: "button", class: "btn danger", "data-action": "backup", "data-backup": "delete", "data-backup-id": id}, T("删除")),
    ),
  );
}

const BACKUP_CONFIRMS = Object.freeze({
  restore: ["恢复此备份？", "会先备份当前资料，再核验并恢复所选备份。运行中的环境不能恢复。", "恢复"],
  archive: ["归档并清空当前资料目录？", "当前资料将保存为可恢复的备份，然后创建空目录。此操作不会删除备份。", "归档"],
  delete: ["删除此备份？", "删除后无法找回。当前资料和其他备份不受影响。", "删除"],
});

const BACKUP_PROGRESS = Object.freeze({create: "正在备份环境资料……", restore: "正在核验并恢复资料……"});

async function backupAction(action, env, backup, pressed) {
  const environment = String(env.id);
  let argument = action === "create" || action === "archive" || action === "import" ? "" : String(backup ?? "");
  let folder = "";
  if (Object.hasOwn(BACKUP_CONFIRMS, action)) {
    const [title, body, label] = BACKUP_CONFIRMS[action];
    const button = pressed ? focusRecord(pressed) : null;
    const answer = await confirmBox(tx(title), tx(body), tx(label));
    if (answer !== true) {
      // "取消" (or Escape) goes back to the list, with the focus on the button that asked; a
      // dialog the page closed stays closed.
      if (answer === false) {
        openSheet("backups", findEnvironment(environment) || env);
        focusInSheet(button);
      }
      return;
    }
  }
  if (action === "export") {
    folder = await pickPath({title: tx("选择私密的备份导出文件夹"), directory: true});
    if (!folder) return;
  } else if (action === "import") {
    argument = await pickPath({title: tx("选择此环境导出的备份目录包"), directory: true});
    if (!argument) return;
  }
  closeSheet();
  note("notice", tx(Object.hasOwn(BACKUP_PROGRESS, action) ? BACKUP_PROGRESS[action] : "正在处理……"));
  let kept = null;
  await act("backup", {action, environment, argument, folder}, (message) => {
    kept = message;
  });
  const current = findEnvironment(environment);
  if (!current) {
    if (kept !== null) note("error", kept);
    return;
  }
  openSheet("backups", current);
  if (kept !== null) showFormError(kept);
}

// Gives the focus to a control of the dialog shown anew, as its new drawing has it.
function focusInSheet(record) {
  const found = record ? findAgain(record) : null;
  if (found && sheetElement().contains(found.element)) found.element.focus();
}

// The profile folder is made when it is missing, then shown; a failure stays in the form.
async function openProfileFolder(env) {
  try {
    await call("prepare_folder", {path: String(env.profileDir ?? "")});
  } catch (message) {
    showFormError(message);
  }
}
