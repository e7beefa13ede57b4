// SPDX-License-Identifier: MIT
#include "corvane/storage/background.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "corvane/base/log.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/platform/crypto.hpp"
#include "corvane/storage/storage.hpp"

namespace corvane::storage {

namespace fs = std::filesystem;
using base::LauncherError;
using base::path_to_string_lossy;
using base::Result;
using base::Status;

namespace {

constexpr std::string_view kStoredPrefix = "background.";

bool is_stored_background(const fs::directory_entry& entry) {
  return path_to_string_lossy(entry.path().filename()).starts_with(kStoredPrefix);
}

// The entries named "background.*", in listing order; an error while listing
// ends the list.
std::vector<fs::path> stored_backgrounds() {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::directory_iterator it(base::backgrounds_dir(), ec);
  if (ec) return found;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (is_stored_background(*it)) found.push_back(it->path());
  }
  return found;
}

// The text after the file name's last dot, none for "name" and ".name".
std::string extension_of(const fs::path& path) {
  const std::string name = path.filename().native();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

std::string lower_extension(const fs::path& path) {
  const std::string ext = extension_of(path);
  return base::is_valid_utf8(ext) ? base::to_lower_unicode(ext) : std::string();
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

std::string_view background_mime_type(std::string_view extension) {
  if (extension == "png") return "image/png";
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "webp") return "image/webp";
  if (extension == "gif") return "image/gif";
  return "application/octet-stream";
}

Result<std::string> copy_background_image(const std::string& source_path) {
  const fs::path source(source_path);
  std::error_code ec;
  if (!fs::exists(source, ec) || ec) {
    return std::unexpected(
        LauncherError::invalid_config(fmt::format("Source file does not exist: {}", source_path)));
  }
  const std::string ext = lower_extension(source);
  if (std::find(BACKGROUND_IMAGE_EXTENSIONS.begin(), BACKGROUND_IMAGE_EXTENSIONS.end(), ext) ==
      BACKGROUND_IMAGE_EXTENSIONS.end()) {
    return std::unexpected(LauncherError::invalid_config(fmt::format(
        "Invalid image format: {}. Supported: png, jpg, jpeg, webp, gif", base::capped_echo(ext))));
  }
  const fs::path dir = base::backgrounds_dir();
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(LauncherError::from_error_code(ec, path_to_string_lossy(dir)));
  const fs::path target = dir / (std::string(kStoredPrefix) + ext);
  // A source that is itself a stored background stays until it has been
  // copied; it is the stored copy already when it has the target's name.
  bool source_is_stored = false;
  for (const auto& stored : stored_backgrounds()) {
    if (same_file(stored, source)) {
      source_is_stored = true;
      continue;
    }
    std::error_code rm_ec;
    fs::remove(stored, rm_ec);
  }
  if (!same_file(source, target)) {
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec) return std::unexpected(LauncherError::from_error_code(ec, path_to_string_lossy(target)));
    if (source_is_stored) fs::remove(source, ec);
  }
  const std::string target_text = path_to_string_lossy(target);
  base::log::info(kPathsLog, "Copied background image: {} -> {}", source_path, target_text);
  return target_text;
}

Result<nlohmann::json> get_background_image_base64() {
  const auto stored = stored_backgrounds();
  if (stored.empty()) return nullptr;
  const fs::path& path = stored.front();
  const std::string ext = base::is_valid_utf8(extension_of(path)) ? extension_of(path) : std::string();
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(LauncherError::from_errno(errno, path_to_string_lossy(path)));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected(LauncherError::from_errno(errno, path_to_string_lossy(path)));
  base::log::info(kPathsLog, "Loaded background image as base64: {} ({} bytes)", path_to_string_lossy(path),
                  bytes.size());
  return fmt::format("data:{};base64,{}", background_mime_type(ext), platform::crypto::base64_encode(bytes));
}

std::optional<std::string> stored_background_path() {
  const auto stored = stored_backgrounds();
  if (stored.empty()) return std::nullopt;
  return path_to_string_lossy(stored.front());
}

nlohmann::json get_background_image_path() {
  auto path = stored_background_path();
  return path ? nlohmann::json(std::move(*path)) : nlohmann::json(nullptr);
}

Status delete_background_image() {
  for (const auto& path : stored_backgrounds()) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) return std::unexpected(LauncherError::from_error_code(ec, path_to_string_lossy(path)));
    base::log::info(kPathsLog, "Deleted background image: {}", path_to_string_lossy(path));
  }
  return {};
}

}  // namespace corvane::storage
