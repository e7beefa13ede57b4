// SPDX-License-Identifier: MIT
#include "corvane/instances/images.hpp"

#include <filesystem>

#include "corvane/base/atomic_write.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/instances/file_utils.hpp"
#include "corvane/instances/store.hpp"
#include "lifecycle_internal.hpp"

namespace corvane::instances {

namespace fs = std::filesystem;
using base::LauncherError;
using base::Result;
using base::Status;

namespace {

fs::path image_file(const fs::path& folder, std::string_view ext) {
  return folder / fmt::format("instance_icon.{}", ext);
}

void remove_image_files(const fs::path& folder, std::string_view keep = {}) {
  for (const auto ext : kImageExtensions) {
    if (ext == keep) continue;
    std::error_code ec;
    fs::remove(image_file(folder, ext), ec);
  }
}

Status io_failure(const std::error_code& ec, const fs::path& path) {
  return std::unexpected(LauncherError::from_error_code(ec, base::path_to_string_lossy(path)));
}

}  // namespace

Status set_instance_image(std::string_view instance_id, const std::string& image_path) {
  auto instance = read_instance_by_id(instance_id);
  if (!instance) return std::unexpected(std::move(instance.error()));
  const fs::path folder(instance->dir);
  const fs::path target = image_file(folder, "png");
  const fs::path source(image_path);

  std::error_code ec;
  const auto size = fs::file_size(source, ec);
  if (ec) return io_failure(ec, source);
  if (size > kMaxImageBytes) {
    return std::unexpected(LauncherError::invalid_config("Image file is too large (max 10MB)"));
  }

  // The copy lands beside the target first and replaces it in one rename, so
  // a copy that fails keeps the current picture, and a chosen file that is
  // itself one of the instance's pictures is read before any of them goes.
  const fs::path staged = base::temp_path_for(target);
  auto copied = base::rt::run_blocking([&]() -> Status {
    std::error_code copy_ec;
    fs::copy_file(source, staged, fs::copy_options::overwrite_existing, copy_ec);
    if (copy_ec) {
      fs::remove(staged, copy_ec);
      return io_failure(copy_ec, source);
    }
    remove_image_files(folder, "png");
    fs::rename(staged, target, copy_ec);
    if (copy_ec) {
      const auto failure = io_failure(copy_ec, target);
      fs::remove(staged, copy_ec);
      return failure;
    }
    return {};
  });
  if (!copied) return copied;
  base::log::info(kLog, "Set custom image for instance {}: {}", instance_id,
                  base::path_to_string_lossy(target));
  return {};
}

Result<std::optional<std::string>> get_instance_image(std::string_view instance_id) {
  auto instance = read_instance_by_id(instance_id);
  if (!instance) return std::unexpected(std::move(instance.error()));
  const fs::path folder(instance->dir);
  for (const auto ext : kImageExtensions) {
    const fs::path candidate = image_file(folder, ext);
    if (exists_on_disk(candidate)) return base::path_to_string_lossy(candidate);
  }
  return std::optional<std::string>{};
}

Status remove_instance_image(std::string_view instance_id) {
  auto instance = read_instance_by_id(instance_id);
  if (!instance) return std::unexpected(std::move(instance.error()));
  remove_image_files(instance->dir);
  base::log::info(kLog, "Removed custom image for instance {}", instance_id);
  return {};
}

}  // namespace corvane::instances
