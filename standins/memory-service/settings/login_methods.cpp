/*
 * Turns starting at login on or off by writing or deleting the desktop's autostart entry. It then
 * records the choice as launchAtLogin in the stored settings and answers a changed snapshot.
 * Separately, it opens the service's data folder through the pickers, which is allowed only in
 * test mode.
 */
#include <cstdlib>
#include <filesystem>

#include "arguments.h"
#include "common.h"
#include "json_file.h"
#include "pickers.h"
#include "settings_methods.h"
#include "snapshot.h"

namespace memory_standin::settings {
namespace {

// The desktop's autostart entry (XDG autostart): the place a session starts programs from at
// login.
fs::path autostart_entry() {
  // XDG_CONFIG_HOME counts only when set and non-empty. Otherwise the entry goes under
  // $HOME/.config, and with no HOME at all under /.config; e.g. HOME=/home/a gives
  // /home/a/.config/autostart/.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  fs::path base = config && *config ? fs::path(config) : fs::path(home ? home : "/") / ".config";
  return base / "autostart" / "com.velun.quorl.desktop";
}

// A desktop entry's Exec value quotes the program's path.
std::string quoted_exec(const std::string& program) {
  std::string text = "\"";
  for (char c : program) {
    // Backslash-escapes the characters that a quoted Exec argument reserves, so /opt/a$b becomes
    // "/opt/a\$b".
    if (c == '"' || c == '`' || c == '$' || c == '\\') text.push_back('\\');
    text.push_back(c);
  }
  return text + "\"";
}

}  // namespace

json set_login(Store& store, const json& args) {
  const json& value = argument(args, 0);
  if (!value.is_boolean()) refuse("参数无效：需要开或关");
  bool on = value.get<bool>();
  fs::path entry = autostart_entry();
  if (on) {
    const std::string& program = store.places().host_executable;
    // A newline would end the Exec line and start a new key in the entry, so such a path is
    // refused, as is an unknown (empty) one.
    if (program.empty() || program.find('\n') != std::string::npos)
      refuse("无法确认 Quorl 主程序位置，不能设置登录后启动。");
    write_text(entry, "[Desktop Entry]\nType=Application\nName=Quorl\nExec=" +
                          quoted_exec(program) + "\nX-GNOME-Autostart-enabled=true\n");
  } else {
    std::error_code error;
    // The error_code overload treats an entry that is already gone as success, so only a real
    // removal failure refuses.
    fs::remove(entry, error);
    if (error) refuse("无法取消登录后启动：" + entry.string());
  }
  // The setting is saved only after the entry has been written or removed.
  json settings = settings_of(store);
  settings["launchAtLogin"] = on;
  save_settings(store, settings);
  return changed_snapshot(store);
}

json open_workspace(Store& store, const json&) {
  // A settings object without testMode counts as test mode off.
  if (!settings_of(store).value("testMode", false)) refuse("只有测试模式可以打开测试工作区。");
  // The Pickers object is built on the data folder, so its log of opened folders lands there as
  // well.
  auto opened = Pickers(store.data_dir()).open_folder(store.data_dir());
  if (!opened) refuse(opened.error());
  return true;
}

}  // namespace memory_standin::settings
