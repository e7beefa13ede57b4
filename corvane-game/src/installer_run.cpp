// SPDX-License-Identifier: MIT
#include "corvane/game/installer_run.hpp"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "corvane/base/log.hpp"
#include "corvane/base/net.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/game/forge_profile.hpp"
#include "corvane/game/install.hpp"
#include "corvane/game/version.hpp"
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
  const fs::path version_folder = dir / "versions" / version;
  if (auto made = create_folder(version_folder); !made) return made;
  if (auto json =
          copy_if_missing(base::version_json_path(version), version_folder / fmt::format("{}.json", version));
      !json) {
    return json;
  }
  if (auto jar =
          copy_if_missing(base::version_jar_path(version), version_folder / fmt::format("{}.jar", version));
      !jar) {
    return jar;
  }
  log::info(kLoadersLogTarget, "Copying vanilla libraries for installer patching");
  const fs::path libraries = dir / "libraries";
  if (auto made = create_folder(libraries); !made) return made;
  std::ifstream in(base::version_json_path(version), std::ios::binary);
  if (!in) {
    return std::unexpected(LauncherError::from_errno(errno, base::version_json_path(version).string()));
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad())
    return std::unexpected(LauncherError::from_errno(EIO, base::version_json_path(version).string()));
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

}  // namespace

std::optional<std::string> fetch_official_sha1(std::string_view url, std::string_view label) {
  const std::string address = fmt::format("{}.sha1", url);
  log::info(kLoadersLogTarget, "Fetching {} SHA1 from: {}", label, address);
  auto body = base::net::get_response(address);
  if (!body) {
    log::warn(kLoadersLogTarget, "Failed to fetch {} SHA1: {}", label, body.error().display());
    return std::nullopt;
  }
  const auto words = base::split_unicode_whitespace(*body);
  std::string token(words.empty() ? std::string_view() : words.front());
  for (char& c : token) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (is_hex_digest(token)) {
    log::info(kLoadersLogTarget, "Got official {} SHA1: {}", label, token);
    return token;
  }
  log::warn(kLoadersLogTarget, "Invalid SHA1 format from {} maven: {}", label, *body);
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
  log::info(kLoadersLogTarget, "{} installer validated ({} bytes)", label, size);
  return {};
}

Status prepare_vanilla_for_installer(std::string_view game_version, const fs::path& dir,
                                     const LoaderInstaller& installer) {
  log::info(kLoadersLogTarget, "Ensuring vanilla Minecraft {} is available for installer", game_version);
  if (!exists_quietly(base::version_json_path(game_version)) ||
      !exists_quietly(base::version_jar_path(game_version))) {
    log::info(kLoadersLogTarget, "Vanilla Minecraft {} not found, downloading...", game_version);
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
        kLoadersLogTarget,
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
    log::warn(kLoadersLogTarget, "Failed to inject nogui into {}: {}", base::path_to_string_lossy(path),
              std::error_code(errno != 0 ? errno : EIO, std::generic_category()).message());
    return;
  }
  log::info(kLoadersLogTarget, "Injected nogui into {} for manual/headless server launches",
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
    log::debug(kLoadersLogTarget, "{} installer: {}", label_, text);
    if (auto message = installer_progress_message(last_message_, label_, text)) {
      progress_->report(instance_id_, *message);
    }
  } else {
    log::warn(kLoadersLogTarget, "{} installer stderr: {}", label_, text);
  }
  tail_.push(std::string(text));
}

}  // namespace corvane::game
