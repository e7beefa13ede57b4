// SPDX-License-Identifier: MIT
#include "corvane/instances/shared_packs.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "corvane/base/atomic_write.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::instances {

namespace {

namespace fs = std::filesystem;
namespace log = base::log;
using base::LauncherError;

constexpr std::string_view kTarget = "corvane_base::shared_packs";

struct PackKind {
  std::string_view folder;
  fs::path (*store)();
};
const std::array<PackKind, 2> kPackKinds = {
    PackKind{"resourcepacks", &base::shared_resourcepacks_dir},
    PackKind{"shaderpacks", &base::shared_shaderpacks_dir},
};

using u128 = PackMillis;

// Milliseconds since 1970, rounded down; 0 for a time before it.
u128 millis_of(const struct timespec& time) {
  if (time.tv_sec < 0) return 0;
  return static_cast<u128>(time.tv_sec) * 1000 + static_cast<u128>(time.tv_nsec) / 1'000'000;
}

// A modification time as the parser hands it over: an unsigned integer, or a
// whole floating-point number where it exceeds 64 bits.
std::optional<u128> millisecond_time(const nlohmann::json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (!value.is_number_float()) return std::nullopt;
  const double d = value.get<double>();
  if (d < 0 || std::floor(d) != d) return std::nullopt;
  constexpr double kTwoTo128 = 340282366920938463463374607431768211456.0;
  if (d >= kTwoTo128) return ~u128{0};
  return static_cast<u128>(d);
}

std::optional<PlacedFile> placed_file(const nlohmann::json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto path = entry.find("path");
  const auto len = entry.find("len");
  const auto modified = entry.find("modified_ms");
  if (path == entry.end() || len == entry.end() || modified == entry.end()) return std::nullopt;
  if (!path->is_string() || !len->is_number_unsigned()) return std::nullopt;
  auto millis = millisecond_time(*modified);
  if (!millis) return std::nullopt;
  return PlacedFile{path->get<std::string>(), len->get<std::uint64_t>(), *millis};
}

// The index text: two-space indentation, one key per line, no final newline.
std::string index_text(const Record& record) {
  std::string out = "{\n  \"files\": [";
  for (std::size_t i = 0; i < record.files.size(); ++i) {
    out += i == 0 ? "\n    " : ",\n    ";
    out += placed_file_json(record.files[i], 2);
  }
  out += "\n  ]\n}";
  return out;
}

// What `lstat` says of a path; none when it cannot be read.
std::optional<struct stat> own_status(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

// A recorded path names a file directly inside one of the two pack folders.
// Anything else in an index (which lies inside the instance, where imports
// and transfers may have put it) is never acted on.
bool is_pack_entry_path(std::string_view path) {
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view folder = path.substr(0, slash);
  return std::any_of(kPackKinds.begin(), kPackKinds.end(),
                     [&](const PackKind& kind) { return kind.folder == folder; }) &&
         base::is_plain_file_name(path.substr(slash + 1));
}

struct StorePack {
  std::string name;
  fs::path path;
  std::uint64_t len = 0;
  struct timespec modified {};
};

bool ends_with_zip(std::string_view name) {
  return name.size() >= 4 && base::equals_ignore_ascii_case(name.substr(name.size() - 4), ".zip");
}

// The packs of one store folder, by file name in byte order. An unreadable
// folder or entry contributes nothing.
std::vector<StorePack> list_store(const fs::path& store) {
  std::vector<StorePack> packs;
  std::error_code ec;
  fs::directory_iterator it(store, ec);
  if (ec) return packs;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (!base::is_valid_utf8(name) || !ends_with_zip(name)) continue;
    auto st = own_status(it->path());
    if (!st || !S_ISREG(st->st_mode)) continue;
    packs.push_back({std::move(name), it->path(), static_cast<std::uint64_t>(st->st_size), st->st_mtim});
  }
  std::sort(packs.begin(), packs.end(),
            [](const StorePack& a, const StorePack& b) { return a.name < b.name; });
  return packs;
}

bool anything_at(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  // Only a clear "not there" lets a pack in; an unreadable target counts as
  // the instance's own.
  return status.type() != fs::file_type::not_found;
}

// A copy made where a hard link was refused, carrying the store file's time
// so that detach recognises it.
base::Status copy_with_time(const StorePack& pack, const fs::path& target) {
  std::error_code ec;
  fs::copy_file(pack.path, target, fs::copy_options::none, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec));
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(LauncherError::from_errno(errno));
  const struct timespec times[2] = {{0, UTIME_OMIT}, pack.modified};
  const int set = ::futimens(fd, times);
  const int err = errno;
  ::close(fd);
  if (set != 0) return std::unexpected(LauncherError::from_errno(err));
  return {};
}

struct Candidate {
  const StorePack* pack;
  fs::path target;
  PlacedFile placed;
};

}  // namespace

std::string placed_file_json(const PlacedFile& file, int depth) {
  const std::string outer(static_cast<std::size_t>(depth) * 2, ' ');
  const std::string inner = outer + "  ";
  const std::string path =
      nlohmann::json(file.path).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string millis;
  for (u128 rest = file.modified_ms; millis.empty() || rest != 0; rest /= 10) {
    millis.push_back(static_cast<char>('0' + static_cast<int>(rest % 10)));
  }
  std::reverse(millis.begin(), millis.end());
  return fmt::format("{{\n{0}\"path\": {2},\n{0}\"len\": {3},\n{0}\"modified_ms\": {4}\n{1}}}", inner, outer,
                     path, file.len, millis);
}

Record read_shared_packs_index(const fs::path& instance_dir) {
  std::ifstream in(instance_dir / kSharedPackIndex, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return {};
  const auto index = nlohmann::json::parse(text.str(), nullptr, false);
  if (!index.is_object()) return {};
  const auto files = index.find("files");
  if (files == index.end() || !files->is_array()) return {};
  Record record;
  for (const auto& entry : *files) {
    auto file = placed_file(entry);
    if (!file) return {};
    record.files.push_back(std::move(*file));
  }
  return record;
}

base::Status write_shared_packs_index(const fs::path& instance_dir, const Record& record) {
  const fs::path index = instance_dir / kSharedPackIndex;
  std::error_code ec;
  if (record.files.empty()) {
    fs::remove(index, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      return std::unexpected(LauncherError::from_error_code(ec, base::path_to_string_lossy(index)));
    }
    return {};
  }
  fs::create_directories(index.parent_path(), ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, base::path_to_string_lossy(index)));
  return base::write_file_atomic_sync(index, index_text(record));
}

base::Result<std::uint64_t> detach_shared_packs(const fs::path& instance_dir) {
  Record kept;
  std::uint64_t removed = 0;
  for (PlacedFile& file : read_shared_packs_index(instance_dir).files) {
    if (!is_pack_entry_path(file.path)) continue;
    const fs::path placed = instance_dir / file.path;
    auto st = own_status(placed);
    if (!st) continue;  // gone already
    if (!S_ISREG(st->st_mode) || static_cast<std::uint64_t>(st->st_size) != file.len ||
        millis_of(st->st_mtim) != file.modified_ms) {
      log::info(kTarget, "Общий пакет {} заменён своим файлом сборки — не удаляем", file.path);
      continue;
    }
    std::error_code ec;
    fs::remove(placed, ec);
    if (ec) {
      log::warn(kTarget, "Не удалось убрать общий пакет {}: {}", file.path, ec.message());
      kept.files.push_back(std::move(file));
      continue;
    }
    ++removed;
  }
  if (auto written = write_shared_packs_index(instance_dir, kept); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return removed;
}

base::Result<std::uint64_t> attach_shared_packs(const fs::path& instance_dir) {
  if (auto detached = detach_shared_packs(instance_dir); !detached) {
    return std::unexpected(std::move(detached.error()));
  }
  Record record = read_shared_packs_index(instance_dir);
  std::array<std::vector<StorePack>, kPackKinds.size()> stores;
  std::vector<Candidate> candidates;
  for (std::size_t k = 0; k < kPackKinds.size(); ++k) {
    stores[k] = list_store(kPackKinds[k].store());
    for (const StorePack& pack : stores[k]) {
      const fs::path target = instance_dir / kPackKinds[k].folder / pack.name;
      if (anything_at(target) || anything_at(fs::path(target) += ".disabled")) continue;
      candidates.push_back({&pack, target,
                            PlacedFile{fmt::format("{}/{}", kPackKinds[k].folder, pack.name), pack.len,
                                       millis_of(pack.modified)}});
    }
  }
  if (candidates.empty()) return 0;
  // Recorded before anything is placed: a crash in between leaves entries the
  // next detach drops, never placed files nobody knows of.
  Record planned = record;
  for (const Candidate& c : candidates) planned.files.push_back(c.placed);
  if (auto written = write_shared_packs_index(instance_dir, planned); !written) {
    return std::unexpected(std::move(written.error()));
  }
  for (const Candidate& c : candidates) {
    std::error_code ec;
    fs::create_directories(c.target.parent_path(), ec);
    if (ec) {
      return std::unexpected(
          LauncherError::from_error_code(ec, base::path_to_string_lossy(c.target.parent_path())));
    }
    fs::create_hard_link(c.pack->path, c.target, ec);
    if (ec) {
      if (auto copied = copy_with_time(*c.pack, c.target); !copied) {
        log::warn(kTarget, "Не удалось подключить общий пакет {}: {}", c.placed.path,
                  copied.error().display());
        continue;
      }
    }
    record.files.push_back(c.placed);
  }
  if (auto written = write_shared_packs_index(instance_dir, record); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return record.files.size();
}

base::Result<std::uint64_t> attach_shared_packs_async(const fs::path& instance_dir) {
  return base::rt::run_blocking([dir = instance_dir] { return attach_shared_packs(dir); });
}

base::Result<std::uint64_t> detach_shared_packs_job(fs::path instance_dir) {
  return detach_shared_packs(instance_dir);
}

SharedPackPaths load_shared_pack_paths(const fs::path& instance_dir) {
  SharedPackPaths paths;
  for (auto& file : read_shared_packs_index(instance_dir).files) paths.insert(std::move(file.path));
  return paths;
}

SharedPackPaths load_shared_pack_paths_job(fs::path instance_dir) {
  return load_shared_pack_paths(instance_dir);
}

SharedPackPaths load_shared_pack_paths_async(const fs::path& instance_dir) {
  auto result = base::rt::run_blocking(
      [dir = instance_dir]() mutable { return load_shared_pack_paths_job(std::move(dir)); });
  return result ? std::move(*result) : SharedPackPaths{};
}

}  // namespace corvane::instances
