/*
 * Runs the backup commands for an environment's profile: create, archive, delete, restore, export
 * and import. Each command opens a session and checks the environment and the backup. Files are
 * copied into a staging folder that is renamed into place, the backup is recorded first in the
 * environment's list, and the session is audited and committed. The recorded file count and byte
 * total are checked against the files before a restore, an export or an import. Archive, delete
 * and restore remove old folders only after the commit.
 */
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <utility>

#include "commands/commands.h"
#include "commands/common.h"
#include "folder_tree.h"
#include "ids.h"

// Backups of an environment's profile: Backups/<environment>/<backup>/ holds the copied
// files under "data" and the record as "backup.json". Node credentials are never in them.
namespace quorl::standin::commands {

namespace {

namespace fs = std::filesystem;

// check_room refuses when the list already holds this many, so the 21st backup is refused.
constexpr std::size_t kBackupsPerEnvironment = 20;
// 256 MiB, that is 268435456 bytes; check_size refuses only totals strictly above it.
constexpr std::int64_t kLargestBackup = 256LL * 1024 * 1024;
constexpr std::string_view kPackageFormat = "quorl-environment-backup";

// The same shape is used for backup.json and for the manifest's "backup" member, which
// backup_from_manifest reads back.
nlohmann::json record_json(const Backup& backup) {
  return {{"id", backup.id},
          {"createdAt", backup.created_at},
          {"files", backup.files},
          {"bytes", backup.bytes},
          {"kind", backup.kind}};
}

fs::path backup_folder(const Context& context, const Environment& environment,
                       const std::string& backup_id) {
  return context.workspace.backups_dir(environment.id) / backup_id;
}

Status write_text(const fs::path& file, const std::string& text) {
  return write_atomically({.target = file, .content = text, .privacy = Privacy::OwnerOnly});
}

// Copies `source` into a new folder `target` through a staging folder beside it, so a
// half-copied backup never appears under its final name.
Result<TreeSize> copy_through_staging(const fs::path& source, const fs::path& target,
                                      const nlohmann::json& record, const char* record_name) {
  // The staging folder sits in the target's parent, so the final step is a rename within one
  // folder. The lambda lets any failed step fall through to one cleanup of the staging folder.
  const fs::path staging = target.parent_path() / (".staging-" + new_uuid());
  auto copied = [&]() -> Result<TreeSize> {
    QUORL_TRY(ensure_private_folder(staging));
    QUORL_TRY(copy_tree(source, staging / "data"));
    auto size = measure_tree(staging / "data");
    if (!size) return fail(size.error());
    auto full = record;
    // The files and bytes of the record are replaced by what was actually copied, not by the
    // source's earlier size.
    full["files"] = size->files;
    full["bytes"] = size->bytes;
    QUORL_TRY(write_text(staging / record_name, full.dump(1)));
    std::error_code error;
    fs::rename(staging, target, error);
    if (error) return fail("无法保存备份：" + error.message());
    return *size;
  }();
  if (!copied) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
  }
  return copied;
}

Status check_room(const Environment& environment, std::string_view why) {
  if (environment.backups.size() >= kBackupsPerEnvironment) {
    return fail("每个环境最多 " + std::to_string(kBackupsPerEnvironment) + " 份备份" +
                std::string(why) + "，请先删除旧备份");
  }
  return {};
}

Status check_size(const TreeSize& size) {
  if (size.bytes > kLargestBackup) {
    return fail("资料有 " + mebibytes(size.bytes) + "，超过单次备份上限 256 MiB（不含浏览器缓存）");
  }
  return {};
}

// Copies the environment's current profile into a new backup of the given kind.
Result<Backup> make_backup(const Context& context, const Environment& environment,
                           std::string kind) {
  // The profile is measured before copying so that an oversized profile is refused before anything
  // is written.
  auto size = measure_tree(context.workspace.profile_dir(environment.id));
  if (!size) return fail(size.error());
  QUORL_TRY(check_size(*size));
  QUORL_TRY(ensure_private_folder(context.workspace.backups_dir(environment.id)));
  // files and bytes stay unset until the copy reports them.
  Backup backup{.id = new_uuid(), .created_at = context.now, .kind = std::move(kind)};
  auto copied = copy_through_staging(context.workspace.profile_dir(environment.id),
                                     backup_folder(context, environment, backup.id),
                                     record_json(backup), "backup.json");
  if (!copied) return fail(copied.error());
  backup.files = copied->files;
  backup.bytes = copied->bytes;
  return backup;
}

Result<Environment*> idle_environment(const Context& context, Data& data, std::string_view id,
                                      std::string_view action) {
  auto environment = existing_environment(data, id);
  if (!environment) return fail(environment.error());
  // Restoring or backing up a running environment is refused.
  if (is_running(context, (*environment)->id)) {
    return fail("运行中的环境不能" + std::string(action) + "，请先停止");
  }
  return *environment;
}

// Backs up the profile of an idle environment with room for one more backup, and records the
// backup first in its list (the caller audits and commits).
Result<std::pair<Environment*, Backup>> add_backup(const Context& context, Session& session,
                                                   std::string_view id, std::string_view action,
                                                   std::string kind) {
  auto environment = idle_environment(context, session.data(), id, action);
  if (!environment) return fail(environment.error());
  QUORL_TRY(check_room(**environment, ""));
  auto backup = make_backup(context, **environment, std::move(kind));
  if (!backup) return fail(backup.error());
  (*environment)->backups.insert((*environment)->backups.begin(), *backup);
  return std::pair{*environment, *backup};
}

Result<Backup*> existing_backup(Environment& environment, std::string_view id) {
  if (auto* backup = find_by_id(environment.backups, id)) return backup;
  return fail("找不到备份：" + std::string(id));
}

// The backup's files must still be what was recorded when it was made.
Status verify_backup(const fs::path& folder, const Backup& backup) {
  // Only the file count and the byte total are compared; a tree that cannot be measured also
  // counts as damaged.
  auto size = measure_tree(folder / "data");
  if (!size || *size != TreeSize{backup.files, backup.bytes}) {
    return fail("备份已损坏或被改动，没有恢复");
  }
  return {};
}

// A backup of the environment whose files are still what was recorded, and its folder.
struct VerifiedBackup {
  Backup backup;
  fs::path folder;
};

Result<VerifiedBackup> verified_backup(const Context& context, Environment& environment,
                                       std::string_view id) {
  auto chosen = existing_backup(environment, id);
  if (!chosen) return fail(chosen.error());
  // The backup is copied, so it stays valid when backup_restore later inserts into the same
  // vector.
  VerifiedBackup verified{**chosen, backup_folder(context, environment, (*chosen)->id)};
  QUORL_TRY(verify_backup(verified.folder, verified.backup));
  return verified;
}

std::string size_text(const Backup& backup) {
  return std::to_string(backup.files) + " 个文件，" + mebibytes(backup.bytes);
}

Result<nlohmann::json> read_manifest(const fs::path& package) {
  std::ifstream in(package / "manifest.json");
  if (!in) return fail("这不是 Quorl 导出的备份目录包：" + package.string());
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Parsing without exceptions turns malformed text into a discarded value, which fails is_object
  // and gets the same message as a missing file.
  auto manifest = nlohmann::json::parse(text, nullptr, false);
  if (!manifest.is_object() || manifest.value("format", "") != kPackageFormat ||
      !manifest.contains("backup") || !manifest["backup"].is_object()) {
    return fail("这不是 Quorl 导出的备份目录包：" + package.string());
  }
  return manifest;
}

Backup backup_from_manifest(const nlohmann::json& record) {
  Backup backup;
  backup.id = record.value("id", "");
  backup.created_at = record.value("createdAt", std::int64_t{0});
  // Missing sizes default to -1, and the size check in backup_import compares against these
  // values.
  backup.files = record.value("files", std::int64_t{-1});
  backup.bytes = record.value("bytes", std::int64_t{-1});
  backup.kind = record.value("kind", "backup");
  // An unknown kind falls back to "backup".
  if (backup.kind != "backup" && backup.kind != "archive" && backup.kind != "beforeRestore") {
    backup.kind = "backup";
  }
  return backup;
}

}  // namespace

Answer backup_create(Context& context, const Arguments& arguments) {
  auto session = context.open_session();
  if (!session) return fail(session.error());
  // The backup folder is copied before the commit that records it.
  auto made = add_backup(context, *session, arguments.positionals[0], "备份", "backup");
  if (!made) return fail(made.error());
  const auto& [environment, backup] = *made;
  session->audit("备份环境" + in_quotes(environment->name), context.now);
  QUORL_TRY(session->commit());
  return "已备份环境" + in_quotes(environment->name) + "：" + size_text(backup) + "。";
}

Answer backup_archive(Context& context, const Arguments& arguments) {
  auto session = context.open_session();
  if (!session) return fail(session.error());
  auto made = add_backup(context, *session, arguments.positionals[0], "归档", "archive");
  if (!made) return fail(made.error());
  const auto& [environment, backup] = *made;
  session->audit("归档环境" + in_quotes(environment->name) + "的资料", context.now);
  // The archive is recorded before the profile is emptied: nothing is lost if emptying fails.
  QUORL_TRY(session->commit());

  const fs::path profile = context.workspace.profile_dir(environment->id);
  std::error_code error;
  // The whole profile is deleted and then recreated as an empty private folder.
  fs::remove_all(profile, error);
  if (error) return fail("资料已归档，但无法清空资料目录：" + error.message());
  QUORL_TRY(ensure_private_folder(profile));
  return "已归档环境" + in_quotes(environment->name) + "的资料（" + size_text(backup) +
         "），并建立了空资料目录。";
}

Answer backup_delete(Context& context, const Arguments& arguments) {
  auto session = context.open_session();
  if (!session) return fail(session.error());
  auto environment = existing_environment(session->data(), arguments.positionals[0]);
  if (!environment) return fail(environment.error());
  auto backup = existing_backup(**environment, arguments.positionals[1]);
  if (!backup) return fail(backup.error());
  // The id is copied before erase_if, which invalidates the backup pointer.
  const std::string id = (*backup)->id;
  std::erase_if((*environment)->backups, [&](const Backup& each) { return each.id == id; });
  session->audit("删除环境" + in_quotes((*environment)->name) + "的一份备份", context.now);
  QUORL_TRY(session->commit());
  std::error_code ignored;
  // The record is committed first; the folder is removed afterwards and removal errors are
  // ignored.
  fs::remove_all(backup_folder(context, **environment, id), ignored);
  return "已删除备份。";
}

Answer backup_restore(Context& context, const Arguments& arguments) {
  auto session = context.open_session();
  if (!session) return fail(session.error());
  auto environment = idle_environment(context, session->data(), arguments.positionals[0], "恢复");
  if (!environment) return fail(environment.error());
  auto verified = verified_backup(context, **environment, arguments.positionals[1]);
  if (!verified) return fail(verified.error());
  const auto& [backup, source] = *verified;
  // The safety backup made below needs a free slot, which is why this check carries its own
  // message.
  QUORL_TRY(check_room(**environment, "（恢复前会先自动备份现有资料，需要一个空位）"));

  // The current profile is saved as "beforeRestore" and committed before anything is replaced.
  auto before = make_backup(context, **environment, "beforeRestore");
  if (!before) return fail("恢复前无法备份现有资料：" + before.error());
  (*environment)->backups.insert((*environment)->backups.begin(), *before);
  session->audit("恢复环境" + in_quotes((*environment)->name) + "的备份", context.now);
  QUORL_TRY(session->commit());

  // The restored tree is built beside the profile and swapped in with two renames.
  const fs::path profile = context.workspace.profile_dir((*environment)->id);
  const fs::path staging = profile.parent_path() / (".restore-" + new_uuid());
  const fs::path replaced = profile.parent_path() / (".replaced-" + new_uuid());
  if (auto copied = copy_tree(source / "data", staging); !copied) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return fail(copied.error());
  }
  std::error_code error;
  fs::rename(profile, replaced, error);
  // An error is tolerated when there was no profile folder to move away; the staging tree then
  // simply becomes the profile.
  if (error && fs::exists(profile)) return fail("无法替换资料目录：" + error.message());
  fs::rename(staging, profile, error);
  if (error) {
    // Puts the old profile back under its name; the staging copy is left where it is.
    fs::rename(replaced, profile, error);
    return fail("无法替换资料目录，原资料已保留");
  }
  // Errors from clearing the old tree are ignored, because the restore has already succeeded.
  fs::remove_all(replaced, error);
  return "已核验并恢复备份（" + size_text(backup) + "）。恢复前的资料已自动备份。";
}

Answer backup_export(Context& context, const Arguments& arguments) {
  const fs::path folder = arguments.positionals[2];
  // The folder is checked before any session is opened.
  if (!folder.is_absolute()) return fail("请选择绝对路径的导出文件夹");
  std::error_code error;
  if (!fs::is_directory(folder, error)) return fail("导出文件夹不存在：" + folder.string());

  auto session = context.open_session();
  if (!session) return fail(session.error());
  auto environment = existing_environment(session->data(), arguments.positionals[0]);
  if (!environment) return fail(environment.error());
  auto verified = verified_backup(context, **environment, arguments.positionals[1]);
  if (!verified) return fail(verified.error());
  const auto& [backup, source] = *verified;

  const fs::path package = folder / ("Quorl-backup-" + backup.id);
  // symlink_status makes a dangling link under the package's name count as existing too.
  if (fs::exists(fs::symlink_status(package, error))) {
    return fail("导出文件夹里已有这份备份：" + package.string());
  }
  const nlohmann::json manifest = {{"format", kPackageFormat},
                                   {"version", 1},
                                   {"environmentId", (*environment)->id},
                                   {"backup", record_json(backup)}};
  // The package gets "data" and "manifest.json", and the manifest's backup record carries the
  // copied files and bytes.
  auto copied = copy_through_staging(source / "data", package, manifest, "manifest.json");
  if (!copied) return fail(copied.error());
  session->audit("导出环境" + in_quotes((*environment)->name) + "的一份备份", context.now);
  QUORL_TRY(session->commit());
  // The system's password dialog of an encrypted disk image has no counterpart here.
  return "这份导出没有加密，请按明文敏感数据保管。\n已导出备份：" + package.string();
}

Answer backup_import(Context& context, const Arguments& arguments) {
  const fs::path package = arguments.positionals[1];
  auto manifest = read_manifest(package);
  if (!manifest) return fail(manifest.error());
  Backup backup = backup_from_manifest((*manifest)["backup"]);
  // The id becomes a folder name under the backups folder, so only a canonical uuid is accepted.
  if (!is_canonical_uuid(backup.id)) return fail("备份目录包的编号无效");

  auto session = context.open_session();
  if (!session) return fail(session.error());
  auto environment = existing_environment(session->data(), arguments.positionals[0]);
  if (!environment) return fail(environment.error());
  // A package can be imported only into the environment that exported it.
  if (manifest->value("environmentId", "") != (*environment)->id) {
    return fail("这个备份目录包属于另一个环境，请选择此环境导出的备份");
  }
  if (find_by_id((*environment)->backups, backup.id) != nullptr) {
    return fail("这份备份已经在此环境的备份列表里");
  }
  QUORL_TRY(check_room(**environment, ""));
  auto size = measure_tree(package / "data");
  // The package is measured before copying; a mismatch with its own manifest refuses the import.
  if (!size || *size != TreeSize{backup.files, backup.bytes}) {
    return fail("备份目录包不完整或被改动，没有导入");
  }
  QUORL_TRY(check_size(*size));
  QUORL_TRY(ensure_private_folder(context.workspace.backups_dir((*environment)->id)));
  auto copied =
      copy_through_staging(package / "data", backup_folder(context, **environment, backup.id),
                           record_json(backup), "backup.json");
  if (!copied) return fail(copied.error());
  (*environment)->backups.insert((*environment)->backups.begin(), backup);
  session->audit("导入环境" + in_quotes((*environment)->name) + "的备份", context.now);
  QUORL_TRY(session->commit());
  return "已导入备份：" + size_text(backup) + "。";
}

}  // namespace quorl::standin::commands
