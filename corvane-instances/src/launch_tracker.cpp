// SPDX-License-Identifier: MIT
#include "corvane/instances/launch_tracker.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <unordered_map>

#include "corvane/base/atomic_write.hpp"
#include "corvane/base/hash.hpp"
#include "corvane/base/ids.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/time.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/instances/shared_packs.hpp"
#include "corvane/instances/store.hpp"

namespace corvane::instances {

using base::Result;
using base::Status;

namespace fs = std::filesystem;
namespace log = base::log;
using base::LauncherError;

namespace {

constexpr std::size_t kHashJobsInFlight = 8;

fs::path tracker_dir(const fs::path& instance_dir) { return instance_dir / ".corvane"; }

std::optional<std::string> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

template <class T>
std::optional<T> read_record(const fs::path& path) {
  auto text = read_whole_file(path);
  if (!text) return std::nullopt;
  auto parsed = base::codec::from_json_bytes<T>(
      std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

Status write_record(const fs::path& path, std::string_view what, const auto& record) {
  auto text = base::codec::try_to_json_pretty(record);
  if (!text)
    return std::unexpected(
        LauncherError::invalid_config(fmt::format("Failed to serialize {}: {}", what, text.error())));
  return base::write_file_atomic_sync(path, *text);
}

Status make_dirs(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, dir.string()));
  return {};
}

void trim_history(const fs::path& instance_dir, SnapshotHistory& history) {
  while (history.snapshots.size() > history.max_snapshots) {
    std::error_code ignored;
    if (auto file = snapshot_file_path(instance_dir, history.snapshots.back().id)) fs::remove(*file, ignored);
    history.snapshots.pop_back();
  }
}

bool ends_with(std::string_view text, std::string_view tail) { return text.ends_with(tail); }

// Runs `job` over every path on the blocking pool, at most 8 at a time, and
// keeps the results in the order the jobs finish; failed files are left out.
template <class T, class Job>
std::vector<T> run_hash_jobs(const std::vector<fs::path>& paths, Job job) {
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<T> done;
    std::size_t finished = 0;
  };
  auto state = std::make_shared<State>();
  std::size_t started = 0;
  std::unique_lock lock(state->mutex);
  while (state->finished < paths.size()) {
    while (started < paths.size() && started - state->finished < kHashJobsInFlight) {
      base::rt::blocking_pool().post([state, job, path = paths[started]] {
        std::optional<T> value;
        try {
          if (auto r = job(path)) value = std::move(*r);
        } catch (...) {
          // A job that does not complete leaves its file out, as a failed one does.
        }
        std::lock_guard guard(state->mutex);
        if (value) state->done.push_back(std::move(*value));
        ++state->finished;
        state->changed.notify_all();
      });
      ++started;
    }
    const std::size_t seen = state->finished;
    state->changed.wait(lock, [&] { return state->finished != seen; });
  }
  return std::move(state->done);
}

std::string relative_text(const fs::path& path, const fs::path& base) {
  auto [b, p] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
  if (b != base.end()) return path.string();
  fs::path rel;
  for (; p != path.end(); ++p) rel /= *p;
  return rel.string();
}

}  // namespace

// ---- the store ----

SnapshotMeta SnapshotMeta::from_snapshot(const LaunchSnapshot& s) {
  return {s.id,          s.created_at,     s.was_successful,      s.backup_id,
          s.mods.size(), s.configs.size(), s.tracked_files.size()};
}

std::string new_snapshot_id() {
  const auto now = std::chrono::system_clock::now();
  const auto secs = std::chrono::floor<std::chrono::seconds>(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - secs).count();
  const std::time_t t = std::chrono::system_clock::to_time_t(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &tm);
  return fmt::format("{}_{:03}", buf, ms);
}

Result<fs::path> snapshot_file_path(const fs::path& instance_dir, std::string_view id) {
  if (auto ok = base::validate_path_id("snapshot id", id); !ok) return std::unexpected(std::move(ok.error()));
  return tracker_dir(instance_dir) / "snapshots" / fmt::format("{}.json", id);
}

SnapshotHistory load_snapshot_history(const fs::path& instance_dir) {
  return read_record<SnapshotHistory>(tracker_dir(instance_dir) / "history.json").value_or(SnapshotHistory{});
}

Status save_snapshot_history(const fs::path& instance_dir, const SnapshotHistory& history) {
  if (auto made = make_dirs(tracker_dir(instance_dir)); !made) return made;
  return write_record(tracker_dir(instance_dir) / "history.json", "history", history);
}

std::optional<LaunchSnapshot> load_launch_snapshot(const fs::path& instance_dir, std::string_view id) {
  auto file = snapshot_file_path(instance_dir, id);
  if (!file) return std::nullopt;
  return read_record<LaunchSnapshot>(*file);
}

Status save_launch_snapshot(const fs::path& instance_dir, const LaunchSnapshot& snapshot) {
  auto file = snapshot_file_path(instance_dir, snapshot.id);
  if (!file) return std::unexpected(std::move(file.error()));
  if (auto made = make_dirs(file->parent_path()); !made) return made;
  if (auto written = write_record(*file, "snapshot", snapshot); !written) return written;
  SnapshotHistory history = load_snapshot_history(instance_dir);
  history.snapshots.insert(history.snapshots.begin(), SnapshotMeta::from_snapshot(snapshot));
  trim_history(instance_dir, history);
  if (auto saved = save_snapshot_history(instance_dir, history); !saved) return saved;
  log::info(kLaunchTrackerLogTarget, "Saved snapshot {} ({} mods, {} configs, {} files)", snapshot.id,
            snapshot.mods.size(), snapshot.configs.size(), snapshot.tracked_files.size());
  return {};
}

std::optional<LaunchSnapshot> load_last_launch_snapshot(const fs::path& instance_dir) {
  const SnapshotHistory history = load_snapshot_history(instance_dir);
  if (!history.snapshots.empty()) {
    if (auto newest = load_launch_snapshot(instance_dir, history.snapshots.front().id)) return newest;
  }
  const fs::path legacy = tracker_dir(instance_dir) / "last_launch_snapshot.json";
  auto snapshot = read_record<LaunchSnapshot>(legacy);
  if (!snapshot) return std::nullopt;
  if (snapshot->id.empty()) snapshot->id = new_snapshot_id();
  // Moving it into the store is best effort: the snapshot read is the answer.
  (void)save_launch_snapshot(instance_dir, *snapshot);
  std::error_code ignored;
  fs::remove(legacy, ignored);
  return snapshot;
}

Status mark_launch_result(const fs::path& instance_dir, std::string_view id, bool was_successful) {
  if (auto snapshot = load_launch_snapshot(instance_dir, id)) {
    snapshot->was_successful = was_successful;
    // The load succeeded, so the id names a file.
    if (auto written = write_record(*snapshot_file_path(instance_dir, id), "snapshot", *snapshot); !written)
      return written;
  }
  SnapshotHistory history = load_snapshot_history(instance_dir);
  auto entry = std::ranges::find(history.snapshots, id, &SnapshotMeta::id);
  if (entry != history.snapshots.end()) entry->was_successful = was_successful;
  return save_snapshot_history(instance_dir, history);
}

// ---- file records ----

Result<FileInfo> snapshot_file_info(const fs::path& path, const fs::path& base,
                                    std::optional<std::string_view> prefix, const FileInfo* previous) {
  const std::string rel = relative_text(path, base);
  FileInfo info;
  info.path = prefix ? fmt::format("{}/{}", *prefix, rel) : rel;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(LauncherError::from_errno(errno, path.string()));
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.modified = st.st_mtime > 0 ? static_cast<std::uint64_t>(st.st_mtime) : 0;
  if (previous != nullptr && previous->modified == info.modified && previous->size == info.size) {
    info.hash = previous->hash;
    return info;
  }
  auto hash = base::blake3_file_hex(path);
  if (!hash) return std::unexpected(std::move(hash.error()));
  info.hash = std::move(*hash);
  return info;
}

Result<ModInfo> read_mod_info(const fs::path& path) {
  if (!path.has_filename()) return std::unexpected(LauncherError::invalid_config("Path has no filename"));
  ModInfo info;
  info.filename = path.filename().string();
  info.enabled = !ends_with(info.filename, ".disabled");
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, path.string()));
  info.size = size;
  auto hash = base::blake3_file_hex(path);
  if (!hash) return std::unexpected(std::move(hash.error()));
  info.hash = std::move(*hash);
  return info;
}

bool is_volatile_instance_file(std::string_view relative_path) {
  static constexpr std::array<std::string_view, 8> kFolders = {
      "logs", "saves", "debug", ".cache", ".fabric", ".mixin.out", "screenshots", "crash-reports"};
  static constexpr std::array<std::string_view, 5> kNames = {"session.lock", "hotbar.nbt", "usercache.json",
                                                             "usernamecache.json", "realms_persistence.json"};
  static constexpr std::array<std::string_view, 5> kEndings = {".log", ".log.gz", ".lock", ".tmp", ".part"};
  std::string norm(relative_path);
  for (char& c : norm) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::string_view last;
  for (std::size_t start = 0;;) {
    const std::size_t slash = norm.find('/', start);
    last =
        std::string_view(norm).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (std::ranges::find(kFolders, last) != kFolders.end()) return true;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (std::ranges::find(kNames, last) != kNames.end()) return true;
  return std::ranges::any_of(kEndings, [&](std::string_view e) { return last.ends_with(e); });
}

namespace {

Status walk_instance_files(const fs::path& root, const fs::path& folder, std::vector<fs::path>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, folder.string()));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path path = it->path();
    if (is_volatile_instance_file(relative_text(path, root))) continue;
    std::error_code kind_ec;
    if (fs::is_directory(path, kind_ec)) {
      if (auto inner = walk_instance_files(root, path, out); !inner) return inner;
    } else {
      out.push_back(path);
    }
  }
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, folder.string()));
  return {};
}

}  // namespace

Result<std::vector<fs::path>> list_instance_files(const fs::path& folder) {
  std::error_code ec;
  if (!fs::exists(folder, ec) || ec) return std::vector<fs::path>{};
  std::vector<fs::path> out;
  if (auto walked = walk_instance_files(folder, folder, out); !walked) return std::unexpected(walked.error());
  return out;
}

std::vector<FileInfo> collect_tracked_files(const fs::path& instance_dir, const MtimeCache* cache) {
  auto previous = [&](const std::string& key) -> const FileInfo* {
    if (cache == nullptr) return nullptr;
    auto hit = cache->find(key);
    return hit == cache->end() ? nullptr : &hit->second;
  };
  std::vector<FileInfo> out;
  for (std::string_view name : {"options.txt", "servers.dat", "optionsof.txt", "optionsshaders.txt"}) {
    const fs::path path = instance_dir / name;
    std::error_code ec;
    if (!fs::exists(path, ec) || ec) continue;
    if (auto info = snapshot_file_info(path, instance_dir, std::nullopt, previous(std::string(name))))
      out.push_back(std::move(*info));
  }
  const SharedPackPaths shared = load_shared_pack_paths(instance_dir);
  for (std::string_view folder : {"resourcepacks", "shaderpacks"}) {
    std::error_code ec;
    fs::directory_iterator it(instance_dir / folder, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code kind_ec;
      if (!it->is_regular_file(kind_ec)) continue;
      const std::string rel = relative_text(it->path(), instance_dir);
      if (is_volatile_instance_file(rel) ||
          shared.contains(fmt::format("{}/{}", folder, it->path().filename().string())))
        continue;
      if (auto info = snapshot_file_info(it->path(), instance_dir, std::nullopt, previous(rel)))
        out.push_back(std::move(*info));
    }
  }
  return out;
}

// ---- capture ----

namespace {

Result<LaunchSnapshot> capture(const std::string& instance_id, const fs::path& dir,
                               const std::string& version, const std::string& loader,
                               const std::optional<std::string>& loader_version, const MtimeCache* cache) {
  LaunchSnapshot snapshot;
  snapshot.instance_id = instance_id;
  snapshot.id = new_snapshot_id();
  snapshot.created_at = base::rfc3339_utc(std::chrono::system_clock::now());
  snapshot.minecraft_version = version;
  snapshot.loader = loader;
  snapshot.loader_version = loader_version;
  if (cache == nullptr) {
    log::info(kLaunchTrackerLogTarget, "Creating launch snapshot {} for instance {} at {}", snapshot.id,
              instance_id, dir.string());
  } else {
    log::info(kLaunchTrackerLogTarget,
              "Creating launch snapshot {} for instance {} at {} (with mtime cache: {} entries)", snapshot.id,
              instance_id, dir.string(), cache->size());
  }

  const fs::path mods_dir = dir / "mods";
  std::error_code ec;
  if (fs::exists(mods_dir, ec) && !ec) {
    std::vector<fs::path> mod_paths;
    fs::directory_iterator it(mods_dir, ec);
    if (ec) return std::unexpected(LauncherError::from_error_code(ec, mods_dir.string()));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.ends_with(".jar") || name.ends_with(".jar.disabled")) mod_paths.push_back(it->path());
    }
    if (ec) return std::unexpected(LauncherError::from_error_code(ec, mods_dir.string()));
    snapshot.mods = run_hash_jobs<ModInfo>(mod_paths, [](const fs::path& p) { return read_mod_info(p); });
  }

  const fs::path config_dir = dir / "config";
  if (fs::exists(config_dir, ec) && !ec) {
    auto listed = base::rt::run_blocking([&] { return list_instance_files(config_dir); });
    if (!listed) {
      if (listed.error().kind == base::ErrorKind::Join)
        return std::unexpected(LauncherError::invalid_config(
            fmt::format("File collection failed: {}", listed.error().display())));
      return std::unexpected(std::move(listed.error()));
    }
    const MtimeCache config_cache = cache != nullptr ? *cache : MtimeCache{};
    snapshot.configs = run_hash_jobs<FileInfo>(
        *listed, [config_dir, config_cache, cached = cache != nullptr](const fs::path& p) {
          const FileInfo* previous = nullptr;
          if (cached) {
            auto hit = config_cache.find(fmt::format("config/{}", relative_text(p, config_dir)));
            if (hit != config_cache.end()) previous = &hit->second;
          }
          return snapshot_file_info(p, config_dir, "config", previous);
        });
  }

  auto tracked =
      base::rt::run_blocking([&dir, copy = cache != nullptr ? std::optional(*cache) : std::nullopt] {
        return collect_tracked_files(dir, copy ? &*copy : nullptr);
      });
  if (!tracked)
    return std::unexpected(LauncherError::invalid_config(
        fmt::format("Tracked files task failed: {}", tracked.error().display())));
  snapshot.tracked_files = std::move(*tracked);
  log::debug(kLaunchTrackerLogTarget, "Collected {} mods, {} configs, {} files", snapshot.mods.size(),
             snapshot.configs.size(), snapshot.tracked_files.size());
  return snapshot;
}

}  // namespace

Result<LaunchSnapshot> capture_current_snapshot(const std::string& instance_id, const fs::path& instance_dir,
                                                const std::string& minecraft_version,
                                                const std::string& loader,
                                                const std::optional<std::string>& loader_version,
                                                const MtimeCache& cache) {
  return capture(instance_id, instance_dir, minecraft_version, loader, loader_version, &cache);
}

Result<std::string> capture_launch_snapshot(const Instance& instance) {
  const fs::path dir = instance.dir;
  auto snapshot = capture(instance.id, dir, instance.version, std::string(db::to_string(instance.loader)),
                          instance.loader_version, nullptr);
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  auto saved = base::rt::run_blocking([&] { return save_launch_snapshot(dir, *snapshot); });
  if (!saved) {
    if (saved.error().kind == base::ErrorKind::Join)
      return std::unexpected(LauncherError::invalid_config(
          fmt::format("Save snapshot task failed: {}", saved.error().display())));
    return std::unexpected(std::move(saved.error()));
  }
  return snapshot->id;
}

// ---- comparison ----

std::string mod_base_name(std::string_view filename) {
  std::string_view stem = filename;
  if (stem.ends_with(".disabled")) stem.remove_suffix(9);
  if (stem.ends_with(".jar")) stem.remove_suffix(4);
  std::vector<std::string> pieces;
  std::string current;
  for (char c : stem) {
    if (c == '-' || c == '_' || c == '+') {
      pieces.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  pieces.push_back(std::move(current));
  for (auto& p : pieces)
    std::ranges::transform(p, p.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr std::array<std::string_view, 8> kNoise = {"mc",    "mod",    "all",      "forge",
                                                             "quilt", "fabric", "neoforge", "universal"};
  auto digit = [](const std::string& p, std::size_t i) { return p.size() > i && p[i] >= '0' && p[i] <= '9'; };
  std::vector<std::string> kept;
  for (const auto& p : pieces) {
    if (digit(p, 0) || (p.starts_with("mc") && digit(p, 2)) || (p.starts_with("v") && digit(p, 1))) break;
    if (std::ranges::find(kNoise, p) == kNoise.end()) kept.push_back(p);
  }
  if (kept.empty()) return pieces.front();
  std::string out = kept.front();
  for (std::size_t i = 1; i < kept.size(); ++i) out += "-" + kept[i];
  return out;
}

namespace {

std::string match_name(const std::string& filename) {
  if (filename.size() > 8 && filename.ends_with(".disabled")) return filename.substr(0, filename.size() - 9);
  return filename;
}

void sort_unique(std::vector<std::string>& list) {
  std::ranges::sort(list);
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

struct FileDiff {
  std::vector<std::string> added, removed, modified;
};

FileDiff diff_file_records(const std::vector<FileInfo>& old_list, const std::vector<FileInfo>& new_list) {
  std::map<std::string, std::string> old_map, new_map;
  for (const auto& f : old_list) old_map.insert_or_assign(f.path, f.hash);
  for (const auto& f : new_list) new_map.insert_or_assign(f.path, f.hash);
  FileDiff d;
  for (const auto& [path, hash] : new_map) {
    auto o = old_map.find(path);
    if (o == old_map.end())
      d.added.push_back(path);
    else if (o->second != hash)
      d.modified.push_back(path);
  }
  for (const auto& [path, hash] : old_map)
    if (!new_map.contains(path)) d.removed.push_back(path);
  return d;  // map order is byte order, keys unique
}

}  // namespace

LaunchChanges compare_snapshots(const LaunchSnapshot& reference, const LaunchSnapshot& current) {
  LaunchChanges ch;
  // Current mods are visited in their list order (first occurrence of each match name).
  std::unordered_map<std::string, const ModInfo*> old_map, new_map;
  std::vector<std::string> new_order;
  for (const auto& m : reference.mods) old_map.insert_or_assign(match_name(m.filename), &m);
  for (const auto& m : current.mods) {
    auto key = match_name(m.filename);
    if (!new_map.contains(key)) new_order.push_back(key);
    new_map.insert_or_assign(key, &m);
  }
  std::unordered_map<std::string, std::vector<const ModInfo*>> by_base;
  for (const auto& m : reference.mods) by_base[mod_base_name(match_name(m.filename))].push_back(&m);
  std::set<std::string> used;
  for (const auto& key : new_order) {
    const ModInfo& now = *new_map.at(key);
    if (auto o = old_map.find(key); o != old_map.end()) {
      const ModInfo& was = *o->second;
      if (was.enabled && !now.enabled)
        ch.mods_disabled.push_back(now.filename);
      else if (!was.enabled && now.enabled)
        ch.mods_enabled.push_back(now.filename);
      else if (was.hash != now.hash)
        ch.mods_updated.push_back({was.filename, now.filename, mod_base_name(key)});
      continue;
    }
    const std::string base_name = mod_base_name(key);
    const ModInfo* candidate = nullptr;
    if (auto list = by_base.find(base_name); list != by_base.end()) {
      for (const ModInfo* c : list->second) {
        const auto c_key = match_name(c->filename);
        if (new_map.contains(c_key) || used.contains(c_key)) continue;
        candidate = c;
        used.insert(c_key);
        break;
      }
    }
    if (candidate != nullptr)
      ch.mods_updated.push_back({candidate->filename, now.filename, base_name});
    else
      ch.mods_added.push_back(now.filename);
  }
  for (const auto& m : reference.mods) {
    const auto key = match_name(m.filename);
    if (!new_map.contains(key) && !used.contains(key)) ch.mods_removed.push_back(m.filename);
  }
  for (auto* list : {&ch.mods_added, &ch.mods_removed, &ch.mods_enabled, &ch.mods_disabled})
    sort_unique(*list);
  std::ranges::stable_sort(ch.mods_updated, [](const ModUpdate& a, const ModUpdate& b) {
    return std::tie(a.mod_slug, a.new_filename) < std::tie(b.mod_slug, b.new_filename);
  });
  ch.mods_updated.erase(std::unique(ch.mods_updated.begin(), ch.mods_updated.end(),
                                    [](const ModUpdate& a, const ModUpdate& b) {
                                      return a.old_filename == b.old_filename &&
                                             a.new_filename == b.new_filename;
                                    }),
                        ch.mods_updated.end());
  auto configs = diff_file_records(reference.configs, current.configs);
  auto files = diff_file_records(reference.tracked_files, current.tracked_files);
  ch.configs_added = std::move(configs.added);
  ch.configs_removed = std::move(configs.removed);
  ch.configs_modified = std::move(configs.modified);
  ch.files_added = std::move(files.added);
  ch.files_removed = std::move(files.removed);
  ch.files_modified = std::move(files.modified);
  ch.last_launch_at = reference.created_at;
  ch.compared_with_snapshot_id = reference.id;
  ch.summary.total_mod_changes = ch.mods_added.size() + ch.mods_removed.size() + ch.mods_updated.size() +
                                 ch.mods_enabled.size() + ch.mods_disabled.size();
  ch.summary.total_config_changes =
      ch.configs_added.size() + ch.configs_removed.size() + ch.configs_modified.size();
  ch.summary.total_file_changes = ch.files_added.size() + ch.files_removed.size() + ch.files_modified.size();
  ch.has_changes =
      ch.summary.total_mod_changes + ch.summary.total_config_changes + ch.summary.total_file_changes > 0;
  return ch;
}

Result<LaunchChanges> collect_launch_changes(const std::optional<std::string>& snapshot_id,
                                             const fs::path& dir, const std::string& minecraft_version,
                                             const std::string& loader,
                                             const std::optional<std::string>& loader_version) {
  auto reference = base::rt::run_blocking(
      [&] { return snapshot_id ? load_launch_snapshot(dir, *snapshot_id) : load_last_launch_snapshot(dir); });
  const std::optional<LaunchSnapshot> ref = reference ? std::move(*reference) : std::nullopt;
  MtimeCache cache;
  if (ref) {
    for (const auto& f : ref->configs) cache.insert_or_assign(f.path, f);
    for (const auto& f : ref->tracked_files) cache.insert_or_assign(f.path, f);
  }
  auto current = capture_current_snapshot(ref ? ref->instance_id : std::string(), dir, minecraft_version,
                                          loader, loader_version, cache);
  if (!current) return std::unexpected(std::move(current.error()));
  if (!ref) return LaunchChanges{};
  return compare_snapshots(*ref, *current);
}

namespace {

Result<LaunchChanges> changes_of(const std::string& instance_id,
                                 const std::optional<std::string>& snapshot_id) {
  auto instance = read_instance_by_id(instance_id);
  if (!instance) return std::unexpected(std::move(instance.error()));
  return collect_launch_changes(snapshot_id, instance->dir, instance->version,
                                std::string(db::to_string(instance->loader)), instance->loader_version);
}

}  // namespace

Result<LaunchChanges> get_launch_changes(std::string instance_id) {
  return changes_of(instance_id, std::nullopt);
}

Result<LaunchChanges> get_launch_changes_with_snapshot(std::string instance_id, std::string snapshot_id) {
  if (!base::validate_path_id("snapshot id", snapshot_id))
    return std::unexpected(LauncherError::invalid_config(
        fmt::format("Invalid snapshot ID: {}", base::capped_echo(snapshot_id))));
  return changes_of(instance_id, snapshot_id);
}

}  // namespace corvane::instances
