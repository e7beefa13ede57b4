// SPDX-License-Identifier: MIT
#include "corvane/base/paths.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "corvane/base/ids.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "path_parts.hpp"

namespace corvane::base {

namespace fs = std::filesystem;

namespace {

// Set once at start-up; readers only load the pointer.
std::atomic<const fs::path*> g_base_dir{nullptr};
std::mutex g_base_dir_init;

Status create_dirs(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, path_to_string_lossy(dir)));
  return {};
}

Status create_all(std::span<const fs::path> dirs) {
  for (const auto& dir : dirs) {
    if (auto ok = create_dirs(dir); !ok) return ok;
  }
  return {};
}

Result<fs::path> instance_subdir(std::string_view id, std::string_view name) {
  auto dir = instance_dir(id);
  if (!dir) return dir;
  return *dir / name;
}

// "{version}/{version}{suffix}" in the shared versions folder.
Result<fs::path> version_file(std::string_view version, std::string_view suffix) {
  auto dir = version_dir(version);
  if (!dir) return dir;
  return *dir / (std::string(version) + std::string(suffix));
}

}  // namespace

namespace detail {

PathParts split_last_component(const fs::path& target) {
  std::string s = target.native();
  for (;;) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    if (s.size() >= 2 && s.ends_with("/.")) {
      s.resize(s.size() - 2);
      continue;
    }
    break;
  }
  if (s.empty() || s.find_first_not_of('/') == std::string::npos) return {};
  PathParts out;
  auto slash = s.rfind('/');
  std::string last = slash == std::string::npos ? s : s.substr(slash + 1);
  if (slash == std::string::npos) {
    out.parent = fs::path();
  } else {
    std::string parent = s.substr(0, slash);
    while (!parent.empty() && parent.back() == '/') parent.pop_back();
    out.parent = parent.empty() ? fs::path("/") : fs::path(parent);
  }
  if (last != "." && last != "..") out.name = std::move(last);
  return out;
}

}  // namespace detail

Status init_base_dir(const fs::path& path) {
  {
    std::lock_guard lock(g_base_dir_init);
    if (g_base_dir.load(std::memory_order_acquire) != nullptr) {
      return std::unexpected(LauncherError::io_error(IoErrorKind::AlreadyExists, "BASE_DIR already set"));
    }
    // Lives for the rest of the process: readers keep references to it.
    g_base_dir.store(new fs::path(path), std::memory_order_release);
  }
  const std::array<fs::path, 10> dirs{path / "instances",
                                      path / "shared" / "libraries",
                                      path / "shared" / "assets",
                                      path / "shared" / "versions",
                                      path / "shared" / "java",
                                      path / "shared" / "resourcepacks",
                                      path / "shared" / "shaderpacks",
                                      path / "backgrounds",
                                      path / "cache",
                                      path / "logs"};
  return create_all(dirs);
}

const fs::path& base_dir() {
  const fs::path* dir = g_base_dir.load(std::memory_order_acquire);
  if (dir == nullptr) {
    std::fputs("BASE_DIR not initialized\n", stderr);
    std::abort();
  }
  return *dir;
}

fs::path shared_dir() { return base_dir() / "shared"; }
fs::path instances_dir() { return base_dir() / "instances"; }

Result<fs::path> instance_dir(std::string_view id) {
  if (auto ok = validate_instance_id(id); !ok) return std::unexpected(ok.error());
  return instances_dir() / id;
}

Result<fs::path> instance_mods_dir(std::string_view id) { return instance_subdir(id, "mods"); }
Result<fs::path> instance_logs_dir(std::string_view id) { return instance_subdir(id, "logs"); }
Result<fs::path> instance_resourcepacks_dir(std::string_view id) {
  return instance_subdir(id, "resourcepacks");
}
Result<fs::path> instance_shaderpacks_dir(std::string_view id) { return instance_subdir(id, "shaderpacks"); }

fs::path versions_dir() { return shared_dir() / "versions"; }
Result<fs::path> version_dir(std::string_view version) {
  if (auto ok = validate_version_id(version); !ok) return std::unexpected(std::move(ok.error()));
  return versions_dir() / version;
}
Result<fs::path> version_jar_path(std::string_view version) { return version_file(version, ".jar"); }
Result<fs::path> version_json_path(std::string_view version) { return version_file(version, ".json"); }
Result<fs::path> server_jar_path(std::string_view version) { return version_file(version, "-server.jar"); }
fs::path libraries_dir() { return shared_dir() / "libraries"; }
fs::path assets_dir() { return shared_dir() / "assets"; }
Result<fs::path> asset_index_path(std::string_view id) {
  if (auto ok = validate_path_id("asset index id", id); !ok) return std::unexpected(std::move(ok.error()));
  return assets_dir() / "indexes" / (std::string(id) + ".json");
}
fs::path java_dir() { return shared_dir() / "java"; }
fs::path shared_resourcepacks_dir() { return shared_dir() / "resourcepacks"; }
fs::path shared_shaderpacks_dir() { return shared_dir() / "shaderpacks"; }
fs::path game_settings_dir() { return shared_dir() / "game_settings"; }
fs::path authlib_injector_dir() { return shared_dir() / "authlib-injector"; }
fs::path log4j2_17_111_config_path() { return shared_dir() / "log4j2_17-111.xml"; }
fs::path log4j2_112_116_config_path() { return shared_dir() / "log4j2_112-116.xml"; }
fs::path database_path() { return base_dir() / "launcher.db"; }
fs::path backgrounds_dir() { return base_dir() / "backgrounds"; }
fs::path cache_dir() { return base_dir() / "cache"; }
fs::path logs_dir() { return base_dir() / "logs"; }

Status validate_instance_id(std::string_view id) {
  if (id.empty()) return std::unexpected(LauncherError::invalid_config("Instance ID cannot be empty"));
  if (id.find_first_of("/\\") != std::string_view::npos || id.find("..") != std::string_view::npos ||
      id.front() == '.') {
    return std::unexpected(LauncherError::invalid_config("Invalid instance ID: path traversal detected"));
  }
  if (id.find(':') != std::string_view::npos) {
    return std::unexpected(LauncherError::invalid_config("Invalid instance ID: absolute path detected"));
  }
  return {};
}

bool is_within(const fs::path& candidate, const fs::path& base) {
  auto [base_end, candidate_at] = std::mismatch(base.begin(), base.end(), candidate.begin(), candidate.end());
  (void)candidate_at;
  return base_end == base.end();
}

Result<fs::path> resolve_within(const fs::path& target, const fs::path& base) {
  auto fail = [](const char* text) { return std::unexpected(LauncherError::invalid_config(text)); };
  std::error_code ec;
  fs::path canonical_base = fs::canonical(base, ec);
  if (ec) return fail("Base directory not found");
  fs::path candidate = fs::canonical(target, ec);
  if (ec) {
    auto split = detail::split_last_component(target);
    if (!split.parent) return fail("Invalid path");
    if (!split.name) return fail("Invalid file name");
    if (split.parent->empty()) return fail("Parent directory not found");
    fs::path parent = fs::canonical(*split.parent, ec);
    if (ec) return fail("Parent directory not found");
    candidate = parent / *split.name;
  }
  if (!is_within(candidate, canonical_base)) return fail("Path traversal detected");
  return candidate;
}

bool is_internal_entry_path(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  std::string_view rest(p);
  for (;;) {
    auto slash = rest.find('/');
    auto part = rest.substr(0, slash);
    bool last = slash == std::string_view::npos;
    if (part.empty() || part == ".") {
      if (last) return false;
      rest.remove_prefix(slash + 1);
      continue;
    }
    for (std::string_view entry :
         {".backup", ".backups", ".corvane", ".integrity.json", ".user_backup_temp"}) {
      if (equals_ignore_ascii_case(part, entry)) return true;
    }
    return false;
  }
}

Status create_instance_dirs(std::string_view id, bool is_server) {
  auto dir = instance_dir(id);
  if (!dir) return std::unexpected(dir.error());
  std::vector<fs::path> dirs{*dir, *dir / "mods", *dir / "config", *dir / "logs"};
  if (is_server) {
    dirs.insert(dirs.end(), {*dir / "world", *dir / "plugins"});
  } else {
    dirs.insert(dirs.end(),
                {*dir / "saves", *dir / "resourcepacks", *dir / "shaderpacks", *dir / "screenshots"});
  }
  return create_all(dirs);
}

std::optional<fs::path> find_latest_file(const fs::path& folder, std::string_view prefix,
                                         std::string_view suffix) {
  auto latest = rt::run_blocking([&]() -> std::optional<fs::path> {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::optional<fs::path> best;
    // Only files stamped after the Unix epoch are candidates.
    struct timespec best_time {};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::string name = path_to_string_lossy(it->path().filename());
      if (!name.starts_with(prefix) || !name.ends_with(suffix)) continue;
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) != 0) continue;
      const auto& t = st.st_mtim;
      if (t.tv_sec > best_time.tv_sec || (t.tv_sec == best_time.tv_sec && t.tv_nsec > best_time.tv_nsec)) {
        best_time = t;
        best = it->path();
      }
    }
    return best;
  });
  // A job that died found nothing.
  return latest ? std::move(*latest) : std::nullopt;
}

}  // namespace corvane::base
