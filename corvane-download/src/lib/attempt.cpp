// SPDX-License-Identifier: MIT
// One GET of one URL into the partial file, and what follows the transfer:
// sync, completeness, digest, the rename into place.
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "corvane/base/hash.hpp"
#include "corvane/base/log.hpp"
#include "corvane/download/manager.hpp"
#include "corvane/download/mirrors.hpp"
#include "lib/commit.hpp"
#include "lib/slots_internal.hpp"
#include "lib/transfer.hpp"

namespace corvane::download {

namespace {

constexpr std::string_view kTarget = "corvane_download";
using Clock = std::chrono::steady_clock;

void close_fd(Transfer& t) {
  if (t.fd >= 0) {
    ::close(t.fd);
    t.fd = -1;
  }
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

std::uint64_t partial_size(const std::filesystem::path& part) {
  std::error_code ec;
  auto size = std::filesystem::file_size(part, ec);
  return ec ? 0 : size;
}

std::string seconds_text(std::chrono::nanoseconds d) {
  return fmt::format("{}s", std::chrono::duration<double>(d).count());
}

// Flushes the partial file to disk and closes it. A file is renamed into
// place only after this, so that after a crash the destination is either
// absent or complete.
Status sync_and_close(int fd, const std::filesystem::path& part) {
  if (::fdatasync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return std::unexpected(LauncherError::from_errno(err, part.string()));
  }
  if (::close(fd) != 0) return std::unexpected(LauncherError::from_errno(errno, part.string()));
  return {};
}

// The file is whole and verified under its partial name (`fd` open on it, or
// -1): a batch's download hands it to the batch, whose next round syncs and
// places it with the others; any other download syncs and places it now.
Status place(const DownloadManager& manager, const DownloadRequest& req, int fd, std::uint64_t downloaded,
             std::uint64_t total, std::uint64_t speed) {
  const std::filesystem::path part = partial_path(req.dest);
  // The network part is done: the slots go to the next download while the
  // disk makes this file durable. On a busy disk the sync takes longer than
  // a small file's whole transfer.
  if (req.slots) req.slots->release();
  if (req.staging) {
    if (fd >= 0) ::close(fd);
    req.staging->queue->stage({req.staging->item, part, req.dest, req.download_id, req.name, req.operation_id,
                               downloaded, total, speed});
    req.staging->staged = true;
    return {};
  }
  if (fd < 0) fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(LauncherError::from_errno(errno, part.string()));
  if (auto synced = sync_and_close(fd, part); !synced) return synced;
  std::error_code ec;
  std::filesystem::rename(part, req.dest, ec);
  if (ec) {
    base::log::error(kTarget, "Failed to rename {} to {}: {}", part.string(), req.dest.string(),
                     ec.message());
    return std::unexpected(LauncherError::from_error_code(ec, req.dest.string()));
  }
  manager.report_progress(req.download_id, req.name, downloaded, total, speed, req.operation_id, std::nullopt,
                          DownloadStatus::Completed);
  return {};
}

// Completes an attempt whose body ended (normally, by a read time-out, or cut
// in a way that can be resumed).
Status complete(Transfer& t, std::optional<StreamingHash>& hash) {
  const DownloadRequest& req = t.request;
  const std::string& name = req.name;
  if (req.cancel_token && req.cancel_token->is_cancelled()) {
    close_fd(t);
    base::log::info(kTarget, "Download cancelled for {} ({} bytes saved for resume)", name, t.downloaded);
    return std::unexpected(LauncherError::operation_cancelled());
  }
  int fd = t.fd;
  t.fd = -1;

  std::uint64_t final_total = t.total != 0 ? t.total : t.downloaded;
  double duration = std::chrono::duration<double>(Clock::now() - t.transfer_start).count();
  double rate = duration < 1.0 ? 0.0 : static_cast<double>(t.attempt_bytes) / 1'000'000.0 / duration;
  // What the file's last records say it came at: most files arrive between
  // two of the transfer's speed samples, so its average over the attempt.
  const std::uint64_t speed =
      duration > 0.0 ? static_cast<std::uint64_t>(static_cast<double>(t.attempt_bytes) / duration) : 0;
  if (t.total != 0 && t.downloaded < t.total) {
    if (auto synced = sync_and_close(fd, t.part); !synced) return synced;
    base::log::warn(kTarget, "Download incomplete for {} ({}/{} bytes), partial file saved", name,
                    t.downloaded, t.total);
    return std::unexpected(LauncherError::download_failed(
        fmt::format("Download incomplete: {}/{} bytes (partial saved for resume)", t.downloaded, t.total)));
  }
  // Without an announced length only the server's own end of the body tells
  // that the file is whole; a body cut by a time-out or a broken connection
  // stays a partial file to be resumed.
  if (t.total == 0 && *t.end != TransferEnd::Ended) {
    if (auto synced = sync_and_close(fd, t.part); !synced) return synced;
    base::log::warn(kTarget, "Download incomplete for {} ({} bytes, length unknown), partial file saved",
                    name, t.downloaded);
    return std::unexpected(LauncherError::download_failed(fmt::format(
        "Download incomplete: {} bytes received, length unknown (partial saved for resume)", t.downloaded)));
  }
  std::string resumed =
      t.start_offset != 0 ? fmt::format(", resumed from {}", t.start_offset) : std::string();
  if (t.downloaded >= 8ULL * 1024 * 1024) {
    base::log::info(kTarget, "Downloaded '{}' ({} bytes{}) in {:.1f}s ({:.2f} MB/s)", name, t.downloaded,
                    resumed, duration, rate);
  } else {
    base::log::debug(kTarget, "Downloaded '{}' ({} bytes{}) in {:.1f}s ({:.2f} MB/s)", name, t.downloaded,
                     resumed, duration, rate);
  }

  if (req.expected_hash) {
    t.manager.report_progress(req.download_id, name, t.downloaded, final_total, speed, req.operation_id,
                              std::nullopt, DownloadStatus::Verifying);
    bool matches = false;
    if (hash) {
      matches = hash_matches(*req.expected_hash, hash->hex_digest());
    } else {
      // A form that names no digest is never a match; this logs why.
      auto verified = base::verify_file_hash(t.part, *req.expected_hash);
      if (!verified) {
        ::close(fd);
        return std::unexpected(verified.error());
      }
      matches = *verified;
    }
    if (!matches) {
      ::close(fd);
      std::error_code ec;
      std::filesystem::remove(t.part, ec);
      if (ec) return std::unexpected(LauncherError::from_error_code(ec, t.part.string()));
      base::log::error(kTarget, "Hash mismatch for {} - partial file removed", name);
      return std::unexpected(LauncherError::hash_mismatch(*req.expected_hash, "calculated hash differs"));
    }
    base::log::debug(kTarget, "Hash verified for {}", name);
  }

  return place(t.manager, req, fd, t.downloaded, final_total, speed);
}

}  // namespace

std::filesystem::path partial_path(const std::filesystem::path& dest) {
  std::filesystem::path out = dest;
  if (dest.has_extension()) {
    out.replace_extension(dest.extension().string() + ".part");
  } else {
    out.replace_extension("part");
  }
  return out;
}

Status download_attempt(std::string_view url, const DownloadManager& manager,
                        const DownloadRequest& request) {
  const std::string& name = request.name;
  if (request.cancel_token && request.cancel_token->is_cancelled()) {
    return std::unexpected(LauncherError::operation_cancelled());
  }
  // Held already on a first attempt; taken again after a failed sync or rename.
  if (request.slots && !request.slots->acquire())
    return std::unexpected(LauncherError::operation_cancelled());
  if (request.dest.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(request.dest.parent_path(), ec);
    if (ec) return std::unexpected(LauncherError::from_error_code(ec, request.dest.parent_path().string()));
    if (request.staging) request.staging->queue->watch(request.dest.parent_path());
  }
  const std::filesystem::path part = partial_path(request.dest);
  std::uint64_t resume = partial_size(part);

  std::optional<StreamingHash> hash;
  if (request.expected_hash) hash = StreamingHash::for_expected(*request.expected_hash);
  // The digest covers the bytes already on disk; a partial file that can't be
  // read back is downloaded again from the start.
  if (hash && resume != 0 && !hash->update_from_file(part, resume)) {
    hash->reset();
    resume = 0;
  }
  // A partial file that already holds the expected content was left by a
  // download stopped between its last byte and its rename (a crash while the
  // batch waited for its sync): it only needs placing.
  if (hash && resume != 0 && hash_matches(*request.expected_hash, hash->hex_digest())) {
    base::log::info(kTarget, "Partial file of {} is already whole ({} bytes), placing it", name, resume);
    return place(manager, request, -1, resume, resume, 0);
  }

  manager.report_progress(request.download_id, name, resume, request.expected_size, 0, request.operation_id,
                          download_source_label(url),
                          resume != 0 ? DownloadStatus::Resuming : DownloadStatus::Connecting);
  if (resume != 0) {
    base::log::info(kTarget, "Resuming {} from {} bytes, URL: {}", name, resume, url);
  } else {
    base::log::debug(kTarget, "Downloading {} from {}", name, url);
  }

  auto transfer = std::make_unique<Transfer>(manager, request, std::string(url), resume, &hash);
  run_transfer(*transfer);
  if (*transfer->end == TransferEnd::RangeNotSatisfiable) {
    base::log::warn(kTarget, "HTTP 416 for {} - range not satisfiable, deleting partial and restarting",
                    name);
    remove_quietly(part);
    if (hash) hash->reset();
    transfer = std::make_unique<Transfer>(manager, request, std::string(url), 0, &hash);
    run_transfer(*transfer);
    if (*transfer->end == TransferEnd::SendFailed) {
      return std::unexpected(
          LauncherError::download_failed("Retry after 416 failed: " + transfer->error_text));
    }
  }

  Transfer& t = *transfer;
  auto total_or_zero = t.total;
  switch (*t.end) {
    case TransferEnd::CancelledSending: return std::unexpected(LauncherError::operation_cancelled());
    case TransferEnd::SendFailed:
      base::log::warn(kTarget, "[CDN-DIAG] {} connection error (kind={}): {}", name, t.send_kind,
                      t.error_text);
      return std::unexpected(LauncherError::download_failed(
          fmt::format("Connection failed ({}): {}", t.send_kind, t.error_text)));
    case TransferEnd::RangeNotSatisfiable:
    case TransferEnd::HttpStatus:
      base::log::error(kTarget, "HTTP {} for URL: {}", t.status_text.substr(0, 3), url);
      manager.report_progress(request.download_id, name, 0, 0, 0, request.operation_id, std::nullopt,
                              DownloadStatus::Failed);
      return std::unexpected(LauncherError::download_failed(fmt::format("HTTP {}: {}", t.status_text, url)));
    case TransferEnd::OpenFailed: return std::unexpected(*t.io_error);
    case TransferEnd::CancelledStreaming:
      close_fd(t);
      manager.report_progress(request.download_id, name, t.downloaded, total_or_zero, 0, request.operation_id,
                              std::nullopt, DownloadStatus::Cancelled);
      base::log::info(kTarget, "Download cancelled for {} ({} bytes saved for resume)", name, t.downloaded);
      return std::unexpected(LauncherError::operation_cancelled());
    case TransferEnd::WriteFailed: close_fd(t); return std::unexpected(*t.io_error);
    case TransferEnd::TooLarge:
      close_fd(t);
      remove_quietly(part);
      return std::unexpected(LauncherError::download_failed(
          fmt::format("Download of '{}' exceeded maximum allowed size (10 GB)", name)));
    case TransferEnd::OverDeclared:
      close_fd(t);
      remove_quietly(part);
      return std::unexpected(LauncherError::download_failed(
          fmt::format("Download of '{}' exceeded declared size ({} > {})", name, t.downloaded, t.total)));
    case TransferEnd::StreamError:
      close_fd(t);
      base::log::error(kTarget, "Stream error: {}", t.error_text);
      manager.report_progress(request.download_id, name, t.downloaded, total_or_zero, 0, request.operation_id,
                              std::nullopt, DownloadStatus::Failed);
      return std::unexpected(LauncherError::download_failed("Stream error: " + t.error_text));
    case TransferEnd::Stalled: {
      auto secs = std::chrono::duration_cast<std::chrono::seconds>(t.timeout).count();
      base::log::warn(
          kTarget,
          "[CDN-DIAG] Download stalled for {} - no progress for {} seconds (session={} bytes, total={} "
          "bytes, got_first_chunk=true, url={})",
          name, secs, t.attempt_bytes, t.downloaded, url);
      close_fd(t);
      manager.report_progress(request.download_id, name, t.downloaded, total_or_zero, 0, request.operation_id,
                              std::nullopt, DownloadStatus::Stalled);
      return std::unexpected(LauncherError::download_failed(
          fmt::format("Download stalled: no progress for {} seconds (partial file saved for resume)", secs)));
    }
    case TransferEnd::ReadTimeout:
      if (request.cancel_token) {
        base::log::warn(kTarget,
                        "[CDN-DIAG] Chunk read timeout for {} after {} (session={} bytes, total={} bytes, "
                        "got_first_chunk={}, url={})",
                        name, seconds_text(t.timeout), t.attempt_bytes, t.downloaded, t.got_first_chunk, url);
      } else {
        base::log::warn(kTarget,
                        "[CDN-DIAG] Chunk read timeout (no cancel token) for {} after {} (session={} bytes, "
                        "total={} bytes, got_first_chunk={}, url={})",
                        name, seconds_text(t.timeout), t.attempt_bytes, t.downloaded, t.got_first_chunk, url);
      }
      return complete(t, hash);
    case TransferEnd::BodyCut:
      base::log::warn(kTarget,
                      "Stream error for {}: {} (session={} bytes, total={} bytes) — saving for resume", name,
                      t.error_text, t.attempt_bytes, t.downloaded);
      return complete(t, hash);
    case TransferEnd::Ended: return complete(t, hash);
  }
  return std::unexpected(LauncherError::download_failed("Stream error: " + t.error_text));
}

}  // namespace corvane::download
