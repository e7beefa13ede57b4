// SPDX-License-Identifier: MIT
#include "corvane/base/error.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "corvane/base/utils.hpp"

namespace corvane::base {

namespace {
LauncherError make(ErrorKind kind, std::string text = {}, std::string text2 = {}, std::string text3 = {}) {
  LauncherError e;
  e.kind = kind;
  e.text = std::move(text);
  e.text2 = std::move(text2);
  e.text3 = std::move(text3);
  return e;
}
}  // namespace

std::string_view io_error_kind_text(IoErrorKind kind) {
  switch (kind) {
    case IoErrorKind::NotFound: return "entity not found";
    case IoErrorKind::PermissionDenied: return "permission denied";
    case IoErrorKind::ConnectionRefused: return "connection refused";
    case IoErrorKind::ConnectionReset: return "connection reset";
    case IoErrorKind::HostUnreachable: return "host unreachable";
    case IoErrorKind::NetworkUnreachable: return "network unreachable";
    case IoErrorKind::ConnectionAborted: return "connection aborted";
    case IoErrorKind::NotConnected: return "not connected";
    case IoErrorKind::AddrInUse: return "address in use";
    case IoErrorKind::AddrNotAvailable: return "address not available";
    case IoErrorKind::NetworkDown: return "network down";
    case IoErrorKind::BrokenPipe: return "broken pipe";
    case IoErrorKind::AlreadyExists: return "entity already exists";
    case IoErrorKind::WouldBlock: return "operation would block";
    case IoErrorKind::NotADirectory: return "not a directory";
    case IoErrorKind::IsADirectory: return "is a directory";
    case IoErrorKind::DirectoryNotEmpty: return "directory not empty";
    case IoErrorKind::ReadOnlyFilesystem: return "read-only filesystem or storage medium";
    case IoErrorKind::FilesystemLoop: return "filesystem loop or indirection limit (e.g. symlink loop)";
    case IoErrorKind::StaleNetworkFileHandle: return "stale network file handle";
    case IoErrorKind::InvalidInput: return "invalid input parameter";
    case IoErrorKind::InvalidData: return "invalid data";
    case IoErrorKind::TimedOut: return "timed out";
    case IoErrorKind::WriteZero: return "write zero";
    case IoErrorKind::StorageFull: return "no storage space";
    case IoErrorKind::NotSeekable: return "seek on unseekable file";
    case IoErrorKind::QuotaExceeded: return "quota exceeded";
    case IoErrorKind::FileTooLarge: return "file too large";
    case IoErrorKind::ResourceBusy: return "resource busy";
    case IoErrorKind::ExecutableFileBusy: return "executable file busy";
    case IoErrorKind::Deadlock: return "deadlock";
    case IoErrorKind::CrossesDevices: return "cross-device link or rename";
    case IoErrorKind::TooManyLinks: return "too many links";
    case IoErrorKind::InvalidFilename: return "invalid filename";
    case IoErrorKind::ArgumentListTooLong: return "argument list too long";
    case IoErrorKind::Interrupted: return "operation interrupted";
    case IoErrorKind::Unsupported: return "unsupported";
    case IoErrorKind::UnexpectedEof: return "unexpected end of file";
    case IoErrorKind::OutOfMemory: return "out of memory";
    case IoErrorKind::InProgress: return "in progress";
    case IoErrorKind::TooManyOpenFiles: return "too many open files";
    case IoErrorKind::InputOutput: return "input/output error";
    case IoErrorKind::Other: return "other error";
    case IoErrorKind::Uncategorized: return "uncategorized error";
  }
  return "uncategorized error";
}

IoErrorKind io_error_kind_from_errno(int err) {
  switch (err) {
    case ENOENT: return IoErrorKind::NotFound;
    case EPERM:
    case EACCES: return IoErrorKind::PermissionDenied;
    case ECONNREFUSED: return IoErrorKind::ConnectionRefused;
    case ECONNRESET: return IoErrorKind::ConnectionReset;
    case EHOSTUNREACH: return IoErrorKind::HostUnreachable;
    case ENETUNREACH: return IoErrorKind::NetworkUnreachable;
    case ECONNABORTED: return IoErrorKind::ConnectionAborted;
    case ENOTCONN: return IoErrorKind::NotConnected;
    case EADDRINUSE: return IoErrorKind::AddrInUse;
    case EADDRNOTAVAIL: return IoErrorKind::AddrNotAvailable;
    case ENETDOWN: return IoErrorKind::NetworkDown;
    case EPIPE: return IoErrorKind::BrokenPipe;
    case EEXIST: return IoErrorKind::AlreadyExists;
    case EAGAIN: return IoErrorKind::WouldBlock;
    case ENOTDIR: return IoErrorKind::NotADirectory;
    case EISDIR: return IoErrorKind::IsADirectory;
    case ENOTEMPTY: return IoErrorKind::DirectoryNotEmpty;
    case EROFS: return IoErrorKind::ReadOnlyFilesystem;
    case ELOOP: return IoErrorKind::FilesystemLoop;
    case ESTALE: return IoErrorKind::StaleNetworkFileHandle;
    case EINVAL: return IoErrorKind::InvalidInput;
    case ETIMEDOUT: return IoErrorKind::TimedOut;
    case ENOSPC: return IoErrorKind::StorageFull;
    case ESPIPE: return IoErrorKind::NotSeekable;
    case EDQUOT: return IoErrorKind::QuotaExceeded;
    case EFBIG: return IoErrorKind::FileTooLarge;
    case EBUSY: return IoErrorKind::ResourceBusy;
    case ETXTBSY: return IoErrorKind::ExecutableFileBusy;
    case EDEADLK: return IoErrorKind::Deadlock;
    case EXDEV: return IoErrorKind::CrossesDevices;
    case EMLINK: return IoErrorKind::TooManyLinks;
    case ENAMETOOLONG: return IoErrorKind::InvalidFilename;
    case E2BIG: return IoErrorKind::ArgumentListTooLong;
    case EINTR: return IoErrorKind::Interrupted;
    case ENOSYS:
    case EOPNOTSUPP: return IoErrorKind::Unsupported;
    case ENOMEM: return IoErrorKind::OutOfMemory;
    case EINPROGRESS: return IoErrorKind::InProgress;
    case EMFILE:
    case ENFILE: return IoErrorKind::TooManyOpenFiles;
    case EIO: return IoErrorKind::InputOutput;
    default: return IoErrorKind::Uncategorized;
  }
}

LauncherError LauncherError::database(int code, std::string message) {
  auto e = make(ErrorKind::Database, std::move(message));
  e.db_code = code;
  return e;
}

LauncherError LauncherError::io_error(IoErrorKind kind, std::string message) {
  auto e = make(ErrorKind::Io);
  e.io = IoError{kind, std::move(message)};
  return e;
}

LauncherError LauncherError::from_errno(int err, std::string_view context) {
  std::string message = fmt::format("{} (os error {})", std::strerror(err), err);
  if (!context.empty()) message = fmt::format("{}: {}", message, context);
  return io_error(io_error_kind_from_errno(err), std::move(message));
}

LauncherError LauncherError::from_error_code(const std::error_code& ec, std::string_view context) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    return from_errno(ec.value(), context);
  }
  std::string message = ec.message();
  if (!context.empty()) message = fmt::format("{}: {}", message, context);
  return io_error(IoErrorKind::Other, std::move(message));
}

LauncherError LauncherError::http_error(HttpError h) {
  auto e = make(ErrorKind::Http);
  e.http = std::move(h);
  return e;
}

LauncherError LauncherError::json(std::string m) { return make(ErrorKind::Json, std::move(m)); }
LauncherError LauncherError::archive(std::string m) { return make(ErrorKind::Archive, std::move(m)); }
LauncherError LauncherError::zip(std::string m) { return make(ErrorKind::Zip, std::move(m)); }
LauncherError LauncherError::instance_not_found(std::string id) {
  return make(ErrorKind::InstanceNotFound, capped_echo(id));
}
LauncherError LauncherError::mod_not_found(std::string n) {
  return make(ErrorKind::ModNotFound, capped_echo(n));
}
LauncherError LauncherError::mod_already_installed(std::string n) {
  return make(ErrorKind::ModAlreadyInstalled, capped_echo(n));
}
LauncherError LauncherError::no_compatible_mod_version(std::string mod_name, std::string mc_version,
                                                       std::string loader) {
  return make(ErrorKind::NoCompatibleModVersion, capped_echo(mod_name), capped_echo(mc_version),
              capped_echo(loader));
}
LauncherError LauncherError::mod_download_failed(std::string m) {
  return make(ErrorKind::ModDownloadFailed, std::move(m));
}
LauncherError LauncherError::insufficient_disk_space(std::uint64_t required_mb, std::uint64_t available_mb) {
  auto e = make(ErrorKind::InsufficientDiskSpace);
  e.required = required_mb;
  e.available = available_mb;
  return e;
}
LauncherError LauncherError::java_not_found(std::string v) {
  return make(ErrorKind::JavaNotFound, capped_echo(v));
}
LauncherError LauncherError::minecraft_version_not_found(std::string v) {
  return make(ErrorKind::MinecraftVersionNotFound, capped_echo(v));
}
LauncherError LauncherError::loader_version_not_found(std::string loader, std::string game_version) {
  return make(ErrorKind::LoaderVersionNotFound, capped_echo(loader), capped_echo(game_version));
}
LauncherError LauncherError::invalid_version(std::string m) {
  return make(ErrorKind::InvalidVersion, std::move(m));
}
LauncherError LauncherError::hash_mismatch(std::string expected, std::string actual) {
  return make(ErrorKind::HashMismatch, std::move(expected), std::move(actual));
}
LauncherError LauncherError::dependency_conflict(std::string m) {
  return make(ErrorKind::DependencyConflict, std::move(m));
}
LauncherError LauncherError::instance_already_running() { return make(ErrorKind::InstanceAlreadyRunning); }
LauncherError LauncherError::instance_not_running() { return make(ErrorKind::InstanceNotRunning); }
LauncherError LauncherError::invalid_config(std::string m) {
  return make(ErrorKind::InvalidConfig, std::move(m));
}
LauncherError LauncherError::download_failed(std::string m) {
  return make(ErrorKind::DownloadFailed, std::move(m));
}
LauncherError LauncherError::api_error(std::string m) { return make(ErrorKind::ApiError, std::move(m)); }
LauncherError LauncherError::from_join_error(std::string m) { return make(ErrorKind::Join, std::move(m)); }
LauncherError LauncherError::operation_cancelled() { return make(ErrorKind::OperationCancelled); }
LauncherError LauncherError::not_found(std::string m) { return make(ErrorKind::NotFound, std::move(m)); }
LauncherError LauncherError::p2p_connection(std::string m) {
  return make(ErrorKind::P2PConnection, std::move(m));
}
LauncherError LauncherError::rejected(std::string code, std::string ru, std::string en) {
  return make(ErrorKind::Rejected, std::move(code), std::move(ru), std::move(en));
}

std::string LauncherError::code() const {
  switch (kind) {
    case ErrorKind::Database: return "DATABASE_ERROR";
    case ErrorKind::Io: return "IO_ERROR";
    case ErrorKind::Http: return "HTTP_ERROR";
    case ErrorKind::Json: return "JSON_ERROR";
    case ErrorKind::Archive: return "ARCHIVE_ERROR";
    case ErrorKind::Zip: return "ZIP_ERROR";
    case ErrorKind::InstanceNotFound: return "INSTANCE_NOT_FOUND";
    case ErrorKind::ModNotFound: return "MOD_NOT_FOUND";
    case ErrorKind::ModAlreadyInstalled: return "MOD_ALREADY_INSTALLED";
    case ErrorKind::NoCompatibleModVersion: return "NO_COMPATIBLE_MOD_VERSION";
    case ErrorKind::ModDownloadFailed: return "MOD_DOWNLOAD_FAILED";
    case ErrorKind::InsufficientDiskSpace: return "INSUFFICIENT_DISK_SPACE";
    case ErrorKind::JavaNotFound: return "JAVA_NOT_FOUND";
    case ErrorKind::MinecraftVersionNotFound: return "MC_VERSION_NOT_FOUND";
    case ErrorKind::LoaderVersionNotFound: return "LOADER_NOT_FOUND";
    case ErrorKind::InvalidVersion: return "INVALID_VERSION";
    case ErrorKind::HashMismatch: return "HASH_MISMATCH";
    case ErrorKind::DependencyConflict: return "DEPENDENCY_CONFLICT";
    case ErrorKind::InstanceAlreadyRunning: return "INSTANCE_RUNNING";
    case ErrorKind::InstanceNotRunning: return "INSTANCE_NOT_RUNNING";
    case ErrorKind::InvalidConfig: return "INVALID_CONFIG";
    case ErrorKind::DownloadFailed: return "DOWNLOAD_FAILED";
    case ErrorKind::ApiError: return "API_ERROR";
    case ErrorKind::Join: return "TASK_ERROR";
    case ErrorKind::OperationCancelled: return "CANCELLED";
    case ErrorKind::NotFound: return "NOT_FOUND";
    case ErrorKind::P2PConnection: return "P2P_CONNECTION_ERROR";
    case ErrorKind::Rejected: return text;
  }
  return "API_ERROR";
}

std::string LauncherError::display() const {
  switch (kind) {
    case ErrorKind::Database: return fmt::format("Database error: {}", text);
    case ErrorKind::Io: return fmt::format("IO error: {}", io.message);
    case ErrorKind::Http: return fmt::format("HTTP request failed: {}", http.message);
    case ErrorKind::Json: return fmt::format("JSON parsing error: {}", text);
    case ErrorKind::Archive: return fmt::format("Archive extraction error: {}", text);
    case ErrorKind::Zip: return fmt::format("Zip error: {}", text);
    case ErrorKind::InstanceNotFound: return fmt::format("Instance not found: {}", text);
    case ErrorKind::ModNotFound: return fmt::format("Mod not found: {}", text);
    case ErrorKind::ModAlreadyInstalled: return fmt::format("Mod already installed: {}", text);
    case ErrorKind::NoCompatibleModVersion:
      return fmt::format("No compatible mod version found for Minecraft {} with {}", text2, text3);
    case ErrorKind::ModDownloadFailed: return fmt::format("Mod file download failed: {}", text);
    case ErrorKind::InsufficientDiskSpace:
      return fmt::format("Insufficient disk space: {} MB required, {} MB available", required, available);
    case ErrorKind::JavaNotFound: return fmt::format("Java installation not found for version: {}", text);
    case ErrorKind::MinecraftVersionNotFound: return fmt::format("Minecraft version not found: {}", text);
    case ErrorKind::LoaderVersionNotFound:
      return fmt::format("Loader version not found: {} for Minecraft {}", text, text2);
    case ErrorKind::InvalidVersion: return fmt::format("Invalid version format: {}", text);
    case ErrorKind::HashMismatch: return fmt::format("File hash mismatch: expected {}, got {}", text, text2);
    case ErrorKind::DependencyConflict: return fmt::format("Dependency conflict: {}", text);
    case ErrorKind::InstanceAlreadyRunning: return "Instance is already running";
    case ErrorKind::InstanceNotRunning: return "Instance is not running";
    case ErrorKind::InvalidConfig: return fmt::format("Invalid configuration: {}", text);
    case ErrorKind::DownloadFailed: return fmt::format("Download failed: {}", text);
    case ErrorKind::ApiError: return fmt::format("API error: {}", text);
    case ErrorKind::Join: return fmt::format("Join error: {}", text);
    case ErrorKind::OperationCancelled: return "Operation cancelled";
    case ErrorKind::NotFound: return fmt::format("Not found: {}", text);
    case ErrorKind::P2PConnection: return fmt::format("P2P connection error: {}", text);
    case ErrorKind::Rejected: return fmt::format("{}: {}", text, text3);
  }
  return text;
}

nlohmann::json LauncherError::to_command_error() const {
  auto user = to_user_error_default();
  nlohmann::json j = nlohmann::json::object();
  j["code"] = user.code;
  // Messages and details often repeat what the caller sent; the page gets a
  // bounded text.
  constexpr std::size_t kMaxDetails = 4 * kMaxEchoBytes;
  j["message"] = capped_echo(user.title, kMaxDetails);
  j["recovery_hint"] = user.hint ? nlohmann::json(*user.hint) : nlohmann::json(nullptr);
  j["details"] =
      user.details ? nlohmann::json(capped_echo(*user.details, kMaxDetails)) : nlohmann::json(nullptr);
  // The object is sent as JSON text; a payload that can't be written (text
  // that is not UTF-8) is answered with the writer's own failure text instead.
  try {
    (void)j.dump();
  } catch (const nlohmann::json::exception& ex) {
    return nlohmann::json(ex.what());
  }
  return j;
}

std::string scrub_home_dir(std::string_view text) {
  std::string out(text);
  for (const char* var : {"HOME", "USERPROFILE"}) {
    const char* value = std::getenv(var);
    // A value that is not valid UTF-8 can't be the one written into error texts.
    if (value == nullptr || *value == '\0' || !is_valid_utf8(value)) continue;
    std::string_view needle(value);
    std::string replaced;
    std::size_t pos = 0;
    for (;;) {
      auto hit = out.find(needle, pos);
      if (hit == std::string::npos) break;
      replaced.append(out, pos, hit - pos);
      replaced.push_back('~');
      pos = hit + needle.size();
    }
    replaced.append(out, pos, std::string::npos);
    out = std::move(replaced);
  }
  return out;
}

Language language_for_code(std::string_view interface_language) {
  return interface_language.starts_with("ru") ? Language::Russian : Language::English;
}

}  // namespace corvane::base
