// SPDX-License-Identifier: MIT
// Placing the files of a batch. A download whose body is in and verified
// leaves its file under the partial name and hands it over here; a round then
// makes every file handed over so far durable with one sync of its file
// system, and only after that renames each into place. Syncing every small
// file on its own costs more than its transfer, and a file waiting for the
// disk would hold a place of the batch. After a crash each file is either
// placed and complete or still under its partial name, which the next attempt
// resumes, or places at once when it turns out to be whole already.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "corvane/base/error.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/download/manager.hpp"

namespace corvane::download {

class CommitQueue {
 public:
  struct Staged {
    std::size_t item = 0;  // the batch's number of the download
    std::filesystem::path part;
    std::filesystem::path dest;
    // What the "completed" record of the placed file says.
    std::string download_id;
    std::string name;
    std::optional<std::string> operation_id;
    std::uint64_t downloaded = 0;
    std::uint64_t total = 0;
    std::uint64_t speed = 0;
  };
  // The outcome of a staged file once its round is over.
  using Placed = std::function<void(std::size_t item, base::Status outcome)>;

  // Rounds run on `pool` and report through `manager`; both outlive the queue's last round.
  CommitQueue(const DownloadManager& manager, base::rt::Pool& pool, Placed placed);
  ~CommitQueue();
  CommitQueue(const CommitQueue&) = delete;
  CommitQueue& operator=(const CommitQueue&) = delete;

  // Notes the file system of a folder before files are written there: its
  // sync reports the write-back errors from this moment on.
  void watch(const std::filesystem::path& dir);
  void stage(Staged file);

 private:
  void run_rounds();
  void run_round(std::vector<Staged> files);

  const DownloadManager& manager_;
  base::rt::Pool& pool_;
  Placed placed_;
  std::mutex mutex_;
  std::unordered_map<std::string, dev_t> dirs_;
  std::unordered_map<dev_t, int> sync_fds_;
  std::vector<Staged> pending_;
  bool running_ = false;
};

// A download of a batch: the id and size it was reported queued with, and
// where it hands its verified file.
struct CommitStage {
  CommitQueue* queue = nullptr;
  std::size_t item = 0;
  std::string download_id;
  std::uint64_t size = 0;
  bool staged = false;  // set once the file was handed over
};

}  // namespace corvane::download
