// SPDX-License-Identifier: MIT
#include "corvane/storage/commands.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/storage/background.hpp"
#include "corvane/storage/java_cleanup.hpp"
#include "corvane/storage/launcher_logs.hpp"
#include "corvane/storage/orphans.hpp"
#include "corvane/storage/stat_files.hpp"
#include "corvane/storage/storage.hpp"

namespace corvane::storage {
namespace {

using base::command::Mode;
using base::command::Param;
using base::command::row;
using std::optional;
using std::string;
using std::uint64_t;

constexpr std::array kRows = {
    row<&cleanup_all_unused_java_command>("cleanup_all_unused_java", Mode::Task),
    row<&cleanup_java_version_command, Param<"version", string>>("cleanup_java_version", Mode::Task),
    row<&clear_cache>("clear_cache", Mode::Task),
    row<&clear_logs>("clear_logs", Mode::Task),
    row<&copy_background_image, Param<"sourcePath", string>>("copy_background_image", Mode::Task),
    row<&delete_all_orphaned_folders>("delete_all_orphaned_folders", Mode::Task),
    row<&delete_background_image>("delete_background_image", Mode::Task),
    row<&delete_orphaned_folder, Param<"path", string>>("delete_orphaned_folder", Mode::Task),
    row<&get_app_paths>("get_app_paths", Mode::Task),
    row<&get_background_image_base64>("get_background_image_base64", Mode::Task),
    row<&get_background_image_path>("get_background_image_path", Mode::Task),
    row<&get_current_log_path>("get_current_log_path", Mode::Task),
    row<&get_orphaned_folders>("get_orphaned_folders", Mode::Task),
    row<&get_shared_resources_breakdown_command>("get_shared_resources_breakdown", Mode::Task),
    row<&get_storage_info>("get_storage_info", Mode::Task),
    row<&open_app_folder, Param<"folderType", string>>("open_app_folder", Mode::Task),
    row<&read_launcher_logs, Param<"lines", optional<uint64_t>>>("read_launcher_logs", Mode::Task),
    row<&stat_files_batch, Param<"paths", std::vector<string>>>("stat_files_batch", Mode::Task),
    row<&tail_launcher_logs, Param<"fromLine", uint64_t>, Param<"limit", optional<uint64_t>>>(
        "tail_launcher_logs", Mode::Task),
};

}  // namespace

std::span<const base::command::CommandRow> command_rows() { return kRows; }

}  // namespace corvane::storage
