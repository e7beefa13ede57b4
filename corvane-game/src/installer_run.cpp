// SPDX-License-Identifier: MIT
#include "corvane/game/installer_run.hpp"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "corvane/base/atomic_write.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/net.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/game/forge_profile.hpp"
#include "corvane/game/install.hpp"
#include "corvane/game/java_download.hpp"
#include "corvane/game/java_requirement.hpp"
#include "corvane/game/loader_libraries.hpp"
#include "corvane/game/version.hpp"
#include "corvane/platform/process.hpp"
#include "loader_files.hpp"

namespace corvane::game {
namespace {

using loader_files::create_folder;
using loader_files::exists_quietly;
using loader_files::remove_quietly;

namespace fs = std::filesystem;
namespace log = base::log;
using base::LauncherError;
using base::Result;
using base::Status;
using base::rt::CancellationToken;

bool is_hex_digest(std::string_view text) {
  if (text.size() != 40) return false;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool starts_with_ignore_case(std::string_view text, std::string_view word) {
  return text.size() >= word.size() && base::equals_ignore_ascii_case(text.substr(0, word.size()), word);
}

Status copy_if_missing(const fs::path& source, const fs::path& target) {
  if (exists_quietly(target)) return {};
  std::error_code ec;
  fs::copy_file(source, target, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, target.string()));
  return {};
}

// The copies of the preparation, run as one blocking job.
Status copy_vanilla_files(std::string_view version, const fs::path& dir) {
  auto json_path = base::version_json_path(version);
  if (!json_path) return std::unexpected(std::move(json_path.error()));
  auto jar_path = base::version_jar_path(version);
  if (!jar_path) return std::unexpected(std::move(jar_path.error()));
  const fs::path version_folder = dir / "versions" / version;
  if (auto made = create_folder(version_folder); !made) return made;
  if (auto json = copy_if_missing(*json_path, version_folder / fmt::format("{}.json", version)); !json) {
    return json;
  }
  if (auto jar = copy_if_missing(*jar_path, version_folder / fmt::format("{}.jar", version)); !jar) {
    return jar;
  }
  log::info(kLoaderLogTarget, "Copying vanilla libraries for installer patching");
  const fs::path libraries = dir / "libraries";
  if (auto made = create_folder(libraries); !made) return made;
  std::ifstream in(*json_path, std::ios::binary);
  if (!in) return std::unexpected(LauncherError::from_errno(errno, json_path->string()));
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::unexpected(LauncherError::from_errno(EIO, json_path->string()));
  auto record = VersionJson::from_json_slice(std::string_view(text));
  if (!record) return std::unexpected(LauncherError::json(std::move(record.error())));
  record->retain_safe_libraries();
  for (const Library& library : record->libraries) {
    if (!library.downloads.artifact || library.downloads.artifact->path.empty()) continue;
    const std::string& path = library.downloads.artifact->path;
    const fs::path source = base::libraries_dir() / path;
    const fs::path target = libraries / path;
    if (!exists_quietly(source) || exists_quietly(target)) continue;
    if (auto made = create_folder(target.parent_path()); !made) return made;
    std::error_code ec;
    fs::copy_file(source, target, ec);
    if (ec) return std::unexpected(LauncherError::from_error_code(ec, target.string()));
  }
  return {};
}

// Pre-fetches what the installer would download itself; never fails the run
// except when the libraries folder can't be made.
Status predownload_for_installer(std::string_view instance_id, const fs::path& dir, const fs::path& jar,
                                 const InstallerRunRequest& request, const LoaderInstaller& installer) {
  const fs::path libraries = dir / "libraries";
  if (auto made = create_folder(libraries); !made) return made;
  log::info(kLoaderLogTarget, "Pre-downloading {} libraries from install_profile.json...", request.label);
  auto listed = base::rt::run_blocking([&] { return collect_installer_libraries(jar); });
  if (!listed) {
    log::warn(kLoaderLogTarget,
              "Could not extract {} install profile: {} (installer will download libraries)", request.label,
              listed.error().display());
    return {};
  }
  const std::uint64_t count = predownload_installer_libraries(libraries, instance_id, *listed, installer);
  log::info(kLoaderLogTarget, "Pre-downloaded {} {} libraries", count, request.label);
  return {};
}

// Starts the installer and waits for it under the limit and the token.
Status run_installer_process(std::string_view instance_id, const fs::path& dir, const fs::path& jar,
                             const fs::path& java, const InstallerRunRequest& request,
                             const LoaderInstaller& installer, const CancellationToken& cancel,
                             std::chrono::seconds timeout) {
  platform::ProcessSpec spec;
  spec.program = java;
  spec.args = {"-jar", jar.string()};
  spec.args.insert(spec.args.end(), request.args.begin(), request.args.end());
  spec.working_dir = dir;
  spec.stdin_mode = platform::Stdio::Null;
  spec.stdout_mode = platform::Stdio::Pipe;
  spec.stderr_mode = platform::Stdio::Pipe;
  log::info(kLoaderLogTarget, "Running {} installer with Java {} (timeout: {}s)...", request.label,
            base::path_to_string_lossy(java), timeout.count());
  auto child = platform::Child::spawn(spec);
  if (!child) {
    return std::unexpected(LauncherError::download_failed(
        fmt::format("Failed to start {} installer: {}", request.label, child.error().message)));
  }
  InstallerStreamReader out(request.label, std::string(instance_id), &installer);
  InstallerStreamReader err(request.label, std::string(instance_id), nullptr);
  platform::OutputHandling handling;
  handling.on_stdout_line = [&out](std::string_view line) { out.line(line); };
  handling.on_stderr_line = [&err](std::string_view line) { err.line(line); };

  // A cancellation kills the process group, which ends the wait below.
  auto stop = cancel.on_cancel([&child] { child->kill(); });
  auto waited = child->wait_with_output(platform::Child::Clock::now() + timeout, handling);
  stop.reset();
  if (cancel.is_cancelled()) {
    log::info(kLoaderLogTarget, "{} installation cancelled by user", request.label);
    child->kill();
    return std::unexpected(LauncherError::operation_cancelled());
  }
  if (!waited) {
    return std::unexpected(LauncherError::download_failed(
        fmt::format("{} installer wait error: {}", request.label, waited.error().message)));
  }
  if (!waited->status) {
    const std::string text =
        fmt::format("{} installer timed out after {} seconds", request.label, timeout.count());
    log::warn(kLoaderLogTarget, "{}", text);
    child->kill();
    return std::unexpected(LauncherError::download_failed(text));
  }
  if (!waited->status->success()) {
    return std::unexpected(LauncherError::archive(
        fmt::format("{} installation failed (exit code: {}):\nStdout (tail): {}\nStderr (tail): {}",
                    request.label, waited->status->code_or_minus_one(), out.tail_text(), err.tail_text())));
  }
  return {};
}

}  // namespace

std::optional<std::string> fetch_official_sha1(std::string_view url, std::string_view label) {
  const std::string address = fmt::format("{}.sha1", url);
  log::info(kLoaderLogTarget, "Fetching {} SHA1 from: {}", label, address);
  auto body = base::net::get_response(address);
  if (!body) {
    log::warn(kLoaderLogTarget, "Failed to fetch {} SHA1: {}", label, body.error().display());
    return std::nullopt;
  }
  const auto words = base::split_unicode_whitespace(*body);
  std::string token(words.empty() ? std::string_view() : words.front());
  for (char& c : token) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (is_hex_digest(token)) {
    log::info(kLoaderLogTarget, "Got official {} SHA1: {}", label, token);
    return token;
  }
  log::warn(kLoaderLogTarget, "Invalid SHA1 format from {} maven: {}", label, *body);
  return std::nullopt;
}

Status validate_installer_jar(const fs::path& path, std::string_view label) {
  std::error_code ec;
  std::uint64_t size = fs::file_size(path, ec);
  if (ec) size = 0;
  if (size < kMinInstallerSize) {
    remove_quietly(path);
    return std::unexpected(LauncherError::download_failed(
        fmt::format("{} installer is too small ({} bytes), download may be corrupted", label, size)));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(LauncherError::from_errno(errno, path.string()));
  std::array<char, 4> magic{};
  in.read(magic.data(), magic.size());
  if (in.gcount() != static_cast<std::streamsize>(magic.size())) {
    const std::string reason = in.bad() ? std::error_code(EIO, std::generic_category()).message()
                                        : std::string("failed to fill whole buffer");
    return std::unexpected(
        LauncherError::download_failed(fmt::format("{} installer is unreadable: {}", label, reason)));
  }
  in.close();
  if (magic[0] != 'P' || magic[1] != 'K') {
    remove_quietly(path);
    return std::unexpected(
        LauncherError::download_failed(fmt::format("{} installer is not a valid JAR file", label)));
  }
  auto intact = base::rt::run_blocking([&] { return check_installer_archive(path, label); });
  if (!intact || !*intact) {
    remove_quietly(path);
    return std::unexpected(
        LauncherError::download_failed(fmt::format("{} installer is corrupted or incomplete", label)));
  }
  log::info(kLoaderLogTarget, "{} installer validated ({} bytes)", label, size);
  return {};
}

Status prepare_vanilla_for_installer(std::string_view game_version, const fs::path& dir,
                                     const LoaderInstaller& installer) {
  auto json_path = base::version_json_path(game_version);
  if (!json_path) return std::unexpected(std::move(json_path.error()));
  auto jar_path = base::version_jar_path(game_version);
  if (!jar_path) return std::unexpected(std::move(jar_path.error()));
  log::info(kLoaderLogTarget, "Ensuring vanilla Minecraft {} is available for installer", game_version);
  if (!exists_quietly(*json_path) || !exists_quietly(*jar_path)) {
    log::info(kLoaderLogTarget, "Vanilla Minecraft {} not found, downloading...", game_version);
    if (auto installed = install_version_files(game_version, false, installer.download_manager, std::nullopt);
        !installed) {
      return installed;
    }
  }
  return base::rt::run_blocking([&] { return copy_vanilla_files(game_version, dir); });
}

std::string launcher_profiles_text() {
  // The value tree keeps its keys in ascending order, which is the order the
  // installers' own launcher writes them in.
  const nlohmann::json profile = {{"authenticationDatabase", nlohmann::json::object()},
                                  {"clientToken", base::gen_short_id(32)},
                                  {"profiles", nlohmann::json::object()},
                                  {"selectedProfile", "(Default)"},
                                  {"version", 3}};
  return profile.dump(2);
}

void inject_nogui_into_run_script(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad() || !base::is_valid_utf8(text)) return;
  in.close();
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("nogui") != std::string::npos) return;
  const std::size_t marker = text.find("@user_jvm_args.txt");
  if (marker == std::string::npos) {
    log::warn(
        kLoaderLogTarget,
        "inject_nogui_into_run_script: не найдена java-команда (@user_jvm_args.txt) в {}, nogui не добавлен",
        base::path_to_string_lossy(path));
    return;
  }
  std::size_t at = text.find('\n', marker);
  if (at == std::string::npos) at = text.size();
  if (at > 0 && text[at - 1] == '\r') --at;
  text.insert(at, " nogui");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) {
    log::warn(kLoaderLogTarget, "Failed to inject nogui into {}: {}", base::path_to_string_lossy(path),
              std::error_code(errno != 0 ? errno : EIO, std::generic_category()).message());
    return;
  }
  log::info(kLoaderLogTarget, "Injected nogui into {} for manual/headless server launches",
            base::path_to_string_lossy(path));
}

void InstallerOutputTail::push(std::string line) {
  if (lines_.size() >= OUTPUT_TAIL_LINES) lines_.pop_front();
  lines_.push_back(std::move(line));
}

std::string InstallerOutputTail::text() const {
  std::string out;
  for (const std::string& line : lines_) fmt::format_to(std::back_inserter(out), "{}\n", line);
  return out;
}

std::optional<std::string> installer_progress_message(std::optional<std::string>& last,
                                                      std::string_view label, std::string_view line) {
  std::string_view t = base::trim_unicode(line);
  if (t.size() < 8) return std::nullopt;
  if (t.starts_with("MESSAGE:")) {
    t = base::trim_unicode(t.substr(8));
    if (t.size() < 8) return std::nullopt;
  }
  std::string message;
  if (starts_with_ignore_case(t, "download")) {
    message = fmt::format("{}: {}", label, t);
  } else if (starts_with_ignore_case(t, "extracting")) {
    message = fmt::format("{}: Распаковка файлов...", label);
  } else if (starts_with_ignore_case(t, "patching") || starts_with_ignore_case(t, "processing")) {
    message = fmt::format("{}: Патчинг клиента...", label);
  } else {
    return std::nullopt;
  }
  if (last == message) return std::nullopt;
  last = message;
  return message;
}

InstallerStreamReader::InstallerStreamReader(std::string label, std::string instance_id,
                                             const LoaderInstaller* progress)
    : label_(std::move(label)), instance_id_(std::move(instance_id)), progress_(progress) {}

void InstallerStreamReader::line(std::string_view text) {
  if (ended_) return;
  if (!base::is_valid_utf8(text)) {
    ended_ = true;
    return;
  }
  if (text.ends_with('\r')) text.remove_suffix(1);
  if (progress_ != nullptr) {
    log::debug(kLoaderLogTarget, "{} installer: {}", label_, text);
    if (auto message = installer_progress_message(last_message_, label_, text)) {
      progress_->report(instance_id_, *message);
    }
  } else {
    log::warn(kLoaderLogTarget, "{} installer stderr: {}", label_, text);
  }
  tail_.push(std::string(text));
}

Status run_loader_installer(std::string_view instance_id, const InstallerRunRequest& request,
                            const LoaderInstaller& installer, const CancellationToken& cancel,
                            std::chrono::seconds timeout) {
  if (cancel.is_cancelled()) return std::unexpected(LauncherError::operation_cancelled());
  auto folder = base::instance_dir(instance_id);
  if (!folder) return std::unexpected(std::move(folder.error()));
  const fs::path& dir = *folder;
  const fs::path jar = dir / request.installer_file_name;

  if (!request.installer_downloaded) {
    const auto sha1 = fetch_official_sha1(request.installer_url, request.label);
    if (auto fetched = installer.download_manager.download_file(
            request.installer_url, jar, fmt::format("{} Installer", request.label), sha1);
        !fetched) {
      return fetched;
    }
  }
  if (auto valid = validate_installer_jar(jar, request.label); !valid) return valid;
  if (request.prepare_vanilla) {
    if (auto prepared = prepare_vanilla_for_installer(request.game_version, dir, installer); !prepared) {
      return prepared;
    }
  }
  if (request.predownload_libraries) {
    if (auto fetched = predownload_for_installer(instance_id, dir, jar, request, installer); !fetched) {
      return fetched;
    }
  }
  const fs::path profiles = dir / "launcher_profiles.json";
  if (request.write_launcher_profiles) {
    log::info(kLoaderLogTarget, "Creating launcher_profiles.json for {} installer", request.label);
    if (auto written = base::write_file_atomic(profiles, launcher_profiles_text()); !written) return written;
  }

  const std::uint32_t major = required_java_major_async(request.game_version);
  auto found = find_installed_java(major);
  if (!found) return std::unexpected(std::move(found.error()));
  const fs::path java = found->value_or(fs::path("java"));
  installer.report(std::string(instance_id), fmt::format("Запуск {} installer...", request.label));
  if (auto ran = run_installer_process(instance_id, dir, jar, java, request, installer, cancel, timeout);
      !ran) {
    return ran;
  }

  for (const std::string& arg : request.args) {
    if (arg == "--installServer") {
      inject_nogui_into_run_script(dir / "run.bat");
      inject_nogui_into_run_script(dir / "run.sh");
      break;
    }
  }
  remove_quietly(jar);
  remove_quietly(dir / fmt::format("{}.log", request.installer_file_name));
  if (request.write_launcher_profiles) remove_quietly(profiles);
  return {};
}

}  // namespace corvane::game
