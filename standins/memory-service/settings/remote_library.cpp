/*
 * Reads and writes one library's backups inside a connection folder: its description in
 * library.json, one JSON file per backup set under sets/, contents named by their SHA-256 under
 * objects/, and marks under damaged/ for contents found corrupt. Every path is built by at(),
 * which refuses a link anywhere on the way. stored_sets parses the set files through a ParsedSets,
 * and assembled_sets splits them into readable and damaged sets, orders the readable ones newest
 * first by their place along the sets they were made from, and gives each damaged set the readable
 * set known to have come after it. put and get check digests when content is written and read; get
 * marks corrupt content, and rewrite_damaged_contents puts it again from local files, which clears
 * the mark.
 */
#include "remote_library.h"

#include <algorithm>
#include <limits>
#include <set>

#include "arguments.h"
#include "clock_text.h"
#include "common.h"
#include "connections.h"
#include "ids.h"
#include "json_file.h"
#include "library_paths.h"
#include "parsed_sets.h"

namespace memory_standin::settings {
namespace {

json set_to_json(const BackupSet& set) {
  json files = json::array();
  for (const auto& [path, file] : set.files)
    files.push_back({{"path", path},
                     {"sha256", file.sha256},
                     {"size", file.size},
                     {"modifiedAt", file.modified_at}});
  json value = {
      {"id", set.id}, {"createdAt", set.created_at}, {"deviceId", set.device_id}, {"files", files}};
  // Optional fields are written only when set; set_from_json reads the same keys back and ignores
  // them when they have another type.
  if (set.base_id) value["baseSet"] = *set.base_id;
  if (!set.written_after.empty()) value["writtenAfter"] = set.written_after;
  if (!set.chain.empty()) value["chain"] = set.chain;
  return value;
}

std::optional<BackupSet> set_from_json(const json& value) {
  // A set file without a files array gives nothing, which assembled_sets counts as a damaged set.
  if (!value.is_object() || !value.contains("files") || !value["files"].is_array())
    return std::nullopt;
  BackupSet set{.id = value.value("id", ""),
                .created_at = value.value("createdAt", ""),
                .device_id = value.value("deviceId", "")};
  if (value.contains("baseSet") && value["baseSet"].is_string())
    set.base_id = value["baseSet"].get<std::string>();
  if (value.contains("writtenAfter") && value["writtenAfter"].is_string())
    set.written_after = value["writtenAfter"].get<std::string>();
  if (value.contains("chain") && value["chain"].is_array())
    for (const auto& id : value["chain"])
      if (id.is_string()) set.chain.push_back(id.get<std::string>());
  for (const auto& file : value["files"]) {
    if (!file.is_object()) continue;
    std::string path = file.value("path", "");
    // Unsafe or empty paths are dropped rather than failing the whole set; a path listed twice
    // keeps its last entry.
    if (!is_safe_relative(path) || path.empty()) continue;
    set.files[path] = {.sha256 = file.value("sha256", ""),
                       .size = file.value("size", std::int64_t{0}),
                       .modified_at = file.value("modifiedAt", "")};
  }
  return set;
}

// "set-20261201T220005Z-x1y2z3" → "2026-12-01T22:00:05.000Z"; "" for a name without a time.
std::string time_in_set_name(std::string_view id) {
  constexpr std::string_view kPrefix = "set-";
  // Needs "set-" plus sixteen characters, with T and Z in their places and digits everywhere else.
  if (!id.starts_with(kPrefix) || id.size() < kPrefix.size() + 16) return "";
  std::string_view at = id.substr(kPrefix.size(), 16);
  bool shaped = at[8] == 'T' && at[15] == 'Z';
  for (std::size_t i = 0; shaped && i < 15; ++i)
    if (i != 8 && (at[i] < '0' || at[i] > '9')) shaped = false;
  if (!shaped) return "";
  std::string text = std::string(at.substr(0, 4)) + "-" + std::string(at.substr(4, 2)) + "-" +
                     std::string(at.substr(6, 2)) + "T" + std::string(at.substr(9, 2)) + ":" +
                     std::string(at.substr(11, 2)) + ":" + std::string(at.substr(13, 2)) + ".000Z";
  // parse_iso_time is what rejects a shaped but impossible time, and such a name then gives "".
  return parse_iso_time(text) ? text : "";
}

// Where a set stands among the others: the latest time on the way to it through the sets it was
// made from, and how many sets that way holds. A set's place is never before the place of the
// set it was made from, so a computer whose clock is behind cannot put its set before the one
// its run started from. A set made from one that cannot be read, or written in its place, stands
// at least at the end of the second that one's name carries.
struct Place {
  std::string time;
  std::size_t generation = 0;
};

std::vector<Place> places_of(const std::vector<BackupSet>& sets,
                             const std::vector<DamagedSet>& damaged) {
  std::map<std::string, std::string> damaged_at;
  // A damaged set is taken to stand at the last millisecond of the second its name carries:
  // "…22:00:05.000Z" becomes "…22:00:05.999Z"; one whose name carries no time is left out.
  for (const auto& set : damaged)
    if (set.created_at.ends_with(".000Z"))
      damaged_at.emplace(set.id, set.created_at.substr(0, set.created_at.size() - 5) + ".999Z");
  auto start = [&](const BackupSet& set) {
    // A set on its own stands at its own time in generation 1; made from or written after a dated
    // damaged set, it stands at least at that set's time in generation 2.
    Place place{.time = set.created_at, .generation = 1};
    for (const std::string& before : {set.base_id.value_or(""), set.written_after})
      if (auto found = damaged_at.find(before); found != damaged_at.end())
        place = {std::max(found->second, place.time), 2};
    return place;
  };
  std::map<std::string, std::size_t> by_id;
  for (std::size_t i = 0; i < sets.size(); ++i) by_id.emplace(sets[i].id, i);
  // The index of the readable set this one was made from, or none when it names no base or its
  // base is not among the readable sets.
  auto made_from = [&](std::size_t i) -> std::optional<std::size_t> {
    const auto& base = sets[i].base_id;
    if (!base || base->empty()) return std::nullopt;
    auto found = by_id.find(*base);
    if (found == by_id.end()) return std::nullopt;
    return found->second;
  };
  std::vector<std::optional<Place>> places(sets.size());
  std::vector<bool> on_way(sets.size(), false);
  // Each set is walked down to a placed set or to the start of its way, then the whole way is
  // placed, so every set is placed once and the walk never repeats a finished branch.
  for (std::size_t first = 0; first < sets.size(); ++first) {
    // Down the sets each was made from, to one already placed or one that starts a way: a set
    // made from none, from one gone or unreadable, written before sets recorded it, or one that
    // would close a loop.
    std::vector<std::size_t> way;
    std::optional<Place> below;
    for (std::size_t at = first; !places[at];) {
      way.push_back(at);
      on_way[at] = true;
      auto base = made_from(at);
      // on_way marks the current walk, so a base already on it closes a loop and the walk stops
      // there instead of cycling.
      if (!base || on_way[*base]) break;
      if (places[*base]) {
        below = places[*base];
        break;
      }
      at = *base;
    }
    // Placed from the bottom up: a base at 10:00:00 in generation 1 and a set made from it at
    // 09:58:00 on a slow clock gives the later set 10:00:00 in generation 2, so it still sorts as
    // newer.
    for (auto at = way.rbegin(); at != way.rend(); ++at) {
      Place place = start(sets[*at]);
      if (below) place = {std::max(below->time, place.time), below->generation + 1};
      places[*at] = place;
      below = place;
      on_way[*at] = false;
    }
  }
  std::vector<Place> placed;
  for (auto& place : places) placed.push_back(*place);
  return placed;
}

void order_newest_first(std::vector<BackupSet>& sets, const std::vector<DamagedSet>& damaged) {
  auto places = places_of(sets, damaged);
  std::vector<std::size_t> order(sets.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Later time first, then the higher generation, then the larger id, so equal places still get
  // one fixed order.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (places[a].time != places[b].time) return places[a].time > places[b].time;
    if (places[a].generation != places[b].generation)
      return places[a].generation > places[b].generation;
    return sets[a].id > sets[b].id;
  });
  std::vector<BackupSet> ordered;
  for (auto i : order) ordered.push_back(std::move(sets[i]));
  sets = std::move(ordered);
}

// The newest readable set known to have come after a damaged one (`readable` newest first).
// Where the set made from it cannot be read either, the readable set nearest after it whose
// recorded chain holds it: a damaged set that others were made from is not the newest.
std::string follower_of(const DamagedSet& damaged, const std::vector<BackupSet>& readable) {
  for (const auto& set : readable) {
    // readable is newest first, so the first set made from or written after the damaged one is the
    // newest such set.
    if (set.base_id == damaged.id || set.written_after == damaged.id) return set.id;
    // Sets written before sets recorded their origin were told apart by time alone.
    if (!set.base_id && !damaged.created_at.empty() && set.created_at > damaged.created_at)
      return set.id;
  }
  // Otherwise the set whose chain lists the damaged one at the smallest index, the first found
  // winning a tie; with no such set the result stays empty and the damaged set counts as possibly
  // newest.
  std::string nearest;
  auto distance = std::numeric_limits<std::ptrdiff_t>::max();
  for (const auto& set : readable)
    if (auto at = std::ranges::find(set.chain, damaged.id); at != set.chain.end())
      if (at - set.chain.begin() < distance) {
        distance = at - set.chain.begin();
        nearest = set.id;
      }
  return nearest;
}

// The sets found, ordered and related as StoredSets presents them.
StoredSets assembled_sets(ParsedSets::Found found) {
  StoredSets stored;
  for (auto& [name, set] : found) {
    if (set)
      stored.readable.push_back(std::move(*set));
    else
      stored.damaged.push_back({.id = name, .created_at = time_in_set_name(name)});
  }
  // Sorted by id descending, which for names of the "set-" time shape puts the newest first.
  std::sort(stored.damaged.begin(), stored.damaged.end(),
            [](const DamagedSet& a, const DamagedSet& b) { return a.id > b.id; });
  order_newest_first(stored.readable, stored.damaged);
  for (auto& damaged : stored.damaged) damaged.followed_by = follower_of(damaged, stored.readable);
  return stored;
}

std::string damaged_point(std::string_view id) {
  return "恢复点 " + std::string(id) + " 已损坏，无法读取，请选择其他恢复点。";
}

}  // namespace

std::map<std::string, const BackupSet*, std::less<>> sets_by_id(
    const std::vector<BackupSet>& sets) {
  std::map<std::string, const BackupSet*, std::less<>> found;
  for (const auto& set : sets) found.emplace(set.id, &set);
  return found;
}

void rename_entry(FileMap& files, const std::string& from, const std::string& to) {
  if (auto moved = files.extract(from)) {
    moved.key() = to;
    files.insert(std::move(moved));
  }
}

std::optional<DamagedSet> StoredSets::damaged_newest() const {
  for (const auto& set : damaged)
    if (set.followed_by.empty()) return set;
  return std::nullopt;
}

RemoteLibrary::RemoteLibrary(const fs::path& folder, std::string remote_id, ParsedSets* parsed)
    : folder_(folder), remote_id_(std::move(remote_id)), parsed_(parsed) {
  // Refused here so no later path can reach outside the connection folder through the id.
  if (!is_safe_relative(remote_id_) || remote_id_.empty() ||
      remote_id_.find('/') != std::string::npos)
    refuse("云端资料库编号无效：" + remote_id_);
}

fs::path RemoteLibrary::at(std::string_view relative) const {
  std::string path = remote_id_;
  if (!relative.empty()) path += "/" + std::string(relative);
  // Checked for every component from the connection folder down, so a link inside the library is
  // refused rather than followed.
  if (auto link = link_on_the_way(folder_, path))
    refuse("备份位置中的 " + *link + " 是链接，已拒绝访问，未读写链接指向的内容。");
  return folder_ / path;
}

bool RemoteLibrary::exists() const {
  return fs::is_regular_file(at("library.json"));
}

void RemoteLibrary::describe(std::string_view name, std::string_view category) {
  json meta = description();
  meta["id"] = remote_id_;
  meta["name"] = name;
  meta["category"] = category;
  meta["updatedAt"] = iso_now();
  write_json(at("library.json"), meta);
}

json RemoteLibrary::description() const {
  json meta = read_json(at("library.json"), json::object());
  return meta.is_object() ? meta : json::object();
}

std::optional<BackupSet> RemoteLibrary::read_set(const std::string& file_name) const {
  return set_from_json(read_json(at("sets/" + file_name), nullptr));
}

std::shared_ptr<const StoredSets> RemoteLibrary::stored_sets() const {
  ParsedSets unkept;
  // Without a shared ParsedSets a local one serves this call only.
  return (parsed_ ? *parsed_ : unkept)
      .sets_in(
          at("sets"), [this](const std::string& name) { return read_set(name); }, assembled_sets);
}

std::vector<BackupSet> RemoteLibrary::sets() const {
  return stored_sets()->readable;
}

std::optional<BackupSet> RemoteLibrary::latest() const {
  auto stored = stored_sets();
  // When the newest set may be a damaged one, refuses rather than offer an older point as the
  // latest.
  if (auto damaged = stored->damaged_newest())
    refuse("最新的恢复点 " + damaged->id +
           " 已损坏，无法读取，没有改用较早的恢复点。请重新备份，或选择较早的恢复点。");
  if (stored->readable.empty()) return std::nullopt;
  return stored->readable.front();
}

BackupSet RemoteLibrary::set(std::string_view id) const {
  if (!is_safe_relative(id) || id.empty() || id.find('/') != id.npos)
    refuse("找不到这个恢复点，请重新选择。");
  std::string file_name = std::string(id) + ".json";
  ParsedSets unkept;
  auto found =
      (parsed_ ? *parsed_ : unkept).set_in(at("sets"), file_name, [this](const std::string& name) {
        return read_set(name);
      });
  // A set file that exists but does not parse is reported as damaged; a missing one as not found.
  if (!found && fs::exists(at("sets/" + file_name))) refuse(damaged_point(id));
  if (!found) refuse("找不到这个恢复点，请重新选择。");
  return *found;
}

fs::path RemoteLibrary::content_path(std::string_view sha256) const {
  // Only 64 lowercase hex characters pass, which also keeps the digest from adding path parts;
  // contents sit under a folder named by the digest's first two characters.
  bool hex = sha256.size() == 64 && std::all_of(sha256.begin(), sha256.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
             });
  if (!hex) refuse("备份版本编号无效。");
  return at("objects/" + std::string(sha256.substr(0, 2)) + "/" + std::string(sha256));
}

fs::path RemoteLibrary::damage_record(std::string_view sha256) const {
  // Called only for its refusal; the path it returns is not needed.
  content_path(sha256);  // refuses what is no digest
  return at("damaged/" + std::string(sha256));
}

bool RemoteLibrary::has_content(std::string_view sha256) const {
  return fs::is_regular_file(content_path(sha256));
}

std::string RemoteLibrary::put(std::string_view bytes) {
  std::string digest = bytes_sha256(bytes);
  auto target = content_path(digest);
  // Written only when missing or different, then read back, so content already there is not
  // rewritten and a write the disk altered is refused.
  if (!fs::is_regular_file(target) || bytes_sha256(read_file(target)) != digest) {
    write_text(target, bytes);
    if (bytes_sha256(read_file(target)) != digest)
      refuse("备份校验失败：写入备份位置的内容与本地文件不一致，请检查备份磁盘。");
  }
  std::error_code ignored;
  // The content is now whole, so its damage mark goes; a failure to remove it is ignored.
  fs::remove(damage_record(digest), ignored);
  return digest;
}

std::string RemoteLibrary::get(std::string_view sha256) {
  auto path = content_path(sha256);
  auto bytes = read_whole_file(path);
  // A missing file and one that cannot be read get different refusals.
  if (!bytes && !fs::exists(path)) refuse("备份内容缺失，无法读取此版本。");
  if (!bytes) refuse(bytes.error());
  if (bytes_sha256(*bytes) != sha256) {
    // So that the next run of a computer holding this content writes it again. Kept only
    // where the store takes it: the damage is what the reader is told about either way.
    try {
      write_text(damage_record(sha256), iso_now() + "\n");
    } catch (const std::exception&) {
    }
    refuse("备份内容已损坏，校验不一致。");
  }
  return *bytes;
}

std::vector<std::string> RemoteLibrary::damaged_contents() const {
  std::vector<std::string> found;
  std::error_code error;
  for (fs::directory_iterator entry(at("damaged"), error), end; !error && entry != end;
       entry.increment(error)) {
    std::string name = entry->path().filename().string();
    // Only 64-character names of regular files count; a missing damaged folder gives an empty
    // list.
    if (name.size() == 64 && entry->is_regular_file()) found.push_back(name);
  }
  return found;
}

BackupSet RemoteLibrary::write_set(const FileMap& files, std::string_view device_id,
                                   const SetOrigin& origin) {
  // The id joins "set-", the compact current time and six characters of a new id starting at its
  // third.
  BackupSet set{.id = "set-" + compact_now() + "-" + new_id("x").substr(2, 6),
                .created_at = iso_now(),
                .device_id = std::string(device_id),
                .files = files,
                .base_id = origin.base_id,
                .written_after = origin.written_after,
                .chain = origin.chain};
  // Only the first kRecordedChain ids of the chain are kept.
  if (set.chain.size() > kRecordedChain) set.chain.resize(kRecordedChain);
  write_json(at("sets/" + set.id + ".json"), set_to_json(set));
  json meta = description();
  // The description takes the set's time, which remote_libraries sorts libraries by.
  meta["updatedAt"] = set.created_at;
  write_json(at("library.json"), meta);
  return set;
}

int rewrite_damaged_contents(RemoteLibrary& remote, const fs::path& root, const FileMap& local) {
  auto damaged = remote.damaged_contents();
  if (damaged.empty()) return 0;
  std::set<std::string> wanted(damaged.begin(), damaged.end());
  int written = 0;
  // Each damaged digest is put again at most once, from the first local file whose bytes still
  // have that digest; files changed since are skipped, and the count written is returned.
  for (const auto& [path, file] : local) {
    if (!wanted.contains(file.sha256)) continue;
    auto bytes = read_text(root / path);
    if (!bytes || bytes_sha256(*bytes) != file.sha256) continue;
    remote.put(*bytes);
    wanted.erase(file.sha256);
    ++written;
  }
  return written;
}

json remote_libraries(const fs::path& folder) {
  json found = json::array();
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::string id = entry->path().filename().string();
    // A link is not a library kept here: its content lies elsewhere.
    if (entry->is_symlink() || !entry->is_directory() || !is_safe_relative(id)) continue;
    // No ParsedSets is passed here, so each library's sets are parsed afresh.
    RemoteLibrary remote(folder, id);
    if (!remote.exists()) continue;
    json meta = remote.description();
    std::int64_t files = 0, bytes = 0;
    // Files and bytes are those of the newest readable set, 0 when it has none.
    if (auto sets = remote.sets(); !sets.empty()) {
      files = static_cast<std::int64_t>(sets.front().files.size());
      for (const auto& [path, file] : sets.front().files) bytes += file.size;
    }
    found.push_back({{"id", id},
                     {"name", meta.value("name", id)},
                     {"category", meta.value("category", "custom")},
                     {"updatedAt", meta.value("updatedAt", "")},
                     {"files", files},
                     {"bytes", bytes}});
  }
  // Newest updatedAt first, compared as text.
  std::sort(found.begin(), found.end(), [](const json& a, const json& b) {
    return a.value("updatedAt", "") > b.value("updatedAt", "");
  });
  return found;
}

RemoteLibrary remote_of_library(Store& store, const json& library) {
  // A profileId or remoteId that is not a string counts as empty; without a remoteId the library's
  // own id names its backup.
  auto target = backup_target(store, library.value("profileId", json("")).is_string()
                                         ? library.value("profileId", "")
                                         : "");
  std::string remote_id =
      library.value("remoteId", json("")).is_string() ? library.value("remoteId", "") : "";
  return RemoteLibrary(target.folder, remote_id.empty() ? library.value("id", "") : remote_id,
                       &parsed_sets_of(store));
}

}  // namespace memory_standin::settings
