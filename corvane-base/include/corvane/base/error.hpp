// SPDX-License-Identifier: MIT
// The one error type every component returns, its user-facing renderings and
// the error object interface commands answer with.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace corvane::base {

// Kinds of operating-system IO errors. The order follows the list of short
// English descriptions that `io_error_kind_text` returns.
enum class IoErrorKind : std::uint8_t {
  NotFound,
  PermissionDenied,
  ConnectionRefused,
  ConnectionReset,
  HostUnreachable,
  NetworkUnreachable,
  ConnectionAborted,
  NotConnected,
  AddrInUse,
  AddrNotAvailable,
  NetworkDown,
  BrokenPipe,
  AlreadyExists,
  WouldBlock,
  NotADirectory,
  IsADirectory,
  DirectoryNotEmpty,
  ReadOnlyFilesystem,
  FilesystemLoop,
  StaleNetworkFileHandle,
  InvalidInput,
  InvalidData,
  TimedOut,
  WriteZero,
  StorageFull,
  NotSeekable,
  QuotaExceeded,
  FileTooLarge,
  ResourceBusy,
  ExecutableFileBusy,
  Deadlock,
  CrossesDevices,
  TooManyLinks,
  InvalidFilename,
  ArgumentListTooLong,
  Interrupted,
  Unsupported,
  UnexpectedEof,
  OutOfMemory,
  InProgress,
  TooManyOpenFiles,
  InputOutput,
  Other,
  Uncategorized,
};

// "entity not found", "permission denied", ...
std::string_view io_error_kind_text(IoErrorKind kind);
// Maps an errno value to its kind (unknown numbers are Uncategorized).
IoErrorKind io_error_kind_from_errno(int err);

// An IO error as the operating system reported it.
struct IoError {
  IoErrorKind kind = IoErrorKind::Other;
  std::string message;  // display text, e.g. "No such file or directory (os error 2): /x"
};

// A failure of the HTTP client: transport trouble or a received status that
// the caller turned into an error.
struct HttpError {
  std::string message;
  std::optional<std::uint16_t> status;  // set when the error was raised for a received status
  bool timeout = false;                 // the request (or a wait for the body) timed out
  bool connect = false;                 // the connection could not be made
};

struct UserError {
  std::string code;
  std::string title;
  std::optional<std::string> hint;
  std::optional<std::string> details;
};

enum class ErrorKind : std::uint8_t {
  Database,
  Io,
  Http,
  Json,
  Archive,
  Zip,
  InstanceNotFound,
  ModNotFound,
  ModAlreadyInstalled,
  NoCompatibleModVersion,
  ModDownloadFailed,
  InsufficientDiskSpace,
  JavaNotFound,
  MinecraftVersionNotFound,
  LoaderVersionNotFound,
  InvalidVersion,
  HashMismatch,
  DependencyConflict,
  InstanceAlreadyRunning,
  InstanceNotRunning,
  InvalidConfig,
  DownloadFailed,
  ApiError,
  Join,
  OperationCancelled,
  NotFound,
  P2PConnection,
  Rejected,
};

enum class Language : std::uint8_t { Russian = 0, English = 1 };

// The shared error. Which fields are meaningful depends on `kind`:
//   text          the variant's text payload (ids, messages, the wrapped error's text,
//                 NoCompatibleModVersion's mod name, HashMismatch's expected digest,
//                 LoaderVersionNotFound's loader, Rejected's code)
//   text2, text3  second and third texts (mc_version/loader, actual digest,
//                 game version, Rejected's ru/en)
//   required, available   InsufficientDiskSpace, in megabytes
//   io            Io
//   http          Http
//   db_code       Database: the SQLite result code
class LauncherError {
 public:
  ErrorKind kind = ErrorKind::ApiError;
  std::string text;
  std::string text2;
  std::string text3;
  std::uint64_t required = 0;
  std::uint64_t available = 0;
  IoError io;
  HttpError http;
  int db_code = 0;

  static LauncherError database(int code, std::string message);
  static LauncherError io_error(IoErrorKind kind, std::string message);
  static LauncherError from_errno(int err, std::string_view context = {});
  static LauncherError from_error_code(const std::error_code& ec, std::string_view context = {});
  static LauncherError http_error(HttpError e);
  static LauncherError json(std::string message);
  static LauncherError archive(std::string message);
  static LauncherError zip(std::string message);
  // The factories that name an id, a version or a mod keep at most
  // kMaxEchoBytes of it (capped_echo): those often come straight from the caller.
  static LauncherError instance_not_found(std::string id);
  static LauncherError mod_not_found(std::string name);
  static LauncherError mod_already_installed(std::string name);
  static LauncherError no_compatible_mod_version(std::string mod_name, std::string mc_version,
                                                 std::string loader);
  static LauncherError mod_download_failed(std::string message);
  static LauncherError insufficient_disk_space(std::uint64_t required_mb, std::uint64_t available_mb);
  static LauncherError java_not_found(std::string version);
  static LauncherError minecraft_version_not_found(std::string version);
  static LauncherError loader_version_not_found(std::string loader, std::string game_version);
  static LauncherError invalid_version(std::string message);
  static LauncherError hash_mismatch(std::string expected, std::string actual);
  static LauncherError dependency_conflict(std::string message);
  static LauncherError instance_already_running();
  static LauncherError instance_not_running();
  static LauncherError invalid_config(std::string message);
  static LauncherError download_failed(std::string message);
  static LauncherError api_error(std::string message);
  static LauncherError from_join_error(std::string message);
  static LauncherError operation_cancelled();
  static LauncherError not_found(std::string message);
  static LauncherError p2p_connection(std::string message);
  static LauncherError rejected(std::string code, std::string ru, std::string en);

  // The fixed user code ("DATABASE_ERROR", ...) or, for Rejected, the feature's code.
  std::string code() const;
  // The one-line English display text.
  std::string display() const;
  UserError to_user_error(Language language) const;
  UserError to_user_error_default() const { return to_user_error(Language::Russian); }
  // The interface's error object {code, message, recovery_hint, details}, built
  // from the Russian texts.
  nlohmann::json to_command_error() const;
};

template <class T>
using Result = std::expected<T, LauncherError>;
using Status = std::expected<void, LauncherError>;

// Cuts the user's home folder (HOME, then USERPROFILE) out of a text.
std::string scrub_home_dir(std::string_view text);

// Language selection for callers that show a text in the interface language:
// English unless the language code begins with "ru".
Language language_for_code(std::string_view interface_language);

}  // namespace corvane::base

template <>
struct fmt::formatter<corvane::base::LauncherError> : fmt::formatter<std::string_view> {
  auto format(const corvane::base::LauncherError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.display(), ctx);
  }
};
