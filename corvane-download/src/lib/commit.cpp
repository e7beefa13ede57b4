// SPDX-License-Identifier: MIT
#include "lib/commit.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <set>

#include "corvane/base/log.hpp"

namespace corvane::download {

namespace {

constexpr std::string_view kTarget = "corvane_download";

// Flushes one file's data on its own: the way when the sync of its whole file
// system is not known to have covered it.
base::Status sync_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(base::LauncherError::from_errno(errno, path.string()));
  const int synced = ::fdatasync(fd);
  const int err = errno;
  ::close(fd);
  if (synced != 0) return std::unexpected(base::LauncherError::from_errno(err, path.string()));
  return {};
}

}  // namespace

CommitQueue::CommitQueue(const DownloadManager& manager, base::rt::Pool& pool, Placed placed)
    : manager_(manager), pool_(pool), placed_(std::move(placed)) {}

CommitQueue::~CommitQueue() {
  for (const auto& [dev, fd] : sync_fds_) ::close(fd);
}

void CommitQueue::watch(const std::filesystem::path& dir) {
  const std::string key = dir.string();
  {
    std::lock_guard lock(mutex_);
    if (dirs_.contains(key)) return;
  }
  struct stat st {};
  if (::stat(key.c_str(), &st) != 0) return;  // its files are then synced one by one
  std::lock_guard lock(mutex_);
  dirs_.emplace(key, st.st_dev);
  if (sync_fds_.contains(st.st_dev)) return;
  // The descriptor is opened before the first write to this file system:
  // syncfs reports write-back errors that happened since it was opened.
  const int fd = ::open(key.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) sync_fds_.emplace(st.st_dev, fd);
}

void CommitQueue::stage(Staged file) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(file));
  if (running_) return;
  running_ = true;
  pool_.post([this] { run_rounds(); });
}

void CommitQueue::run_rounds() {
  for (;;) {
    std::vector<Staged> files;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty()) {
        running_ = false;
        return;
      }
      files.swap(pending_);
    }
    run_round(std::move(files));
  }
}

void CommitQueue::run_round(std::vector<Staged> files) {
  const auto started = std::chrono::steady_clock::now();
  // The file system of each file, and one descriptor per file system to sync.
  std::vector<std::optional<dev_t>> devices;
  std::unordered_map<dev_t, int> to_sync;
  {
    std::lock_guard lock(mutex_);
    for (const Staged& file : files) {
      auto dir = dirs_.find(file.dest.parent_path().string());
      std::optional<dev_t> dev;
      if (dir != dirs_.end()) dev = dir->second;
      if (dev) {
        if (auto fd = sync_fds_.find(*dev); fd != sync_fds_.end()) {
          to_sync.emplace(*dev, fd->second);
        } else {
          dev.reset();
        }
      }
      devices.push_back(dev);
    }
  }
  std::set<dev_t> synced;
  for (const auto& [dev, fd] : to_sync) {
    if (::syncfs(fd) == 0) {
      synced.insert(dev);
    } else {
      // Some file of that file system failed to reach the disk, maybe not
      // one of ours: each of this round's files there is checked alone.
      base::log::warn(kTarget, "Sync of the download folder's file system failed: {}",
                      base::LauncherError::from_errno(errno, "syncfs").display());
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Staged& file = files[i];
    base::Status outcome;
    if (!devices[i] || !synced.contains(*devices[i])) outcome = sync_file(file.part);
    if (outcome) {
      std::error_code ec;
      std::filesystem::rename(file.part, file.dest, ec);
      if (ec) {
        base::log::error(kTarget, "Failed to rename {} to {}: {}", file.part.string(), file.dest.string(),
                         ec.message());
        outcome = std::unexpected(base::LauncherError::from_error_code(ec, file.dest.string()));
      }
    }
    if (!outcome) {
      std::error_code ignored;
      std::filesystem::remove(file.part, ignored);
    }
    manager_.report_progress(file.download_id, file.name, file.downloaded, file.total,
                             outcome ? file.speed : 0, file.operation_id, std::nullopt,
                             outcome ? DownloadStatus::Completed : DownloadStatus::Failed);
    placed_(file.item, std::move(outcome));
  }
  base::log::debug(
      kTarget, "Placed {} file(s) after {} file system sync(s) in {} ms", files.size(), to_sync.size(),
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
          .count());
}

}  // namespace corvane::download
