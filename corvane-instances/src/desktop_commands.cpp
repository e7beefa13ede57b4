// SPDX-License-Identifier: MIT
// The instance commands that reach the desktop (its opener, VS Code), bound
// to the platform's implementations.
#include "corvane/instances/commands.hpp"
#include "corvane/instances/images.hpp"
#include "corvane/instances/open_folder.hpp"
#include "corvane/platform/open_path.hpp"

namespace corvane::instances::commands {

namespace {

// The opener's services answer a message text when they fail.
template <auto Service>
std::expected<void, std::string> through_platform(const std::string& path) {
  auto done = Service(path);
  if (!done) return std::unexpected(done.error().display());
  return {};
}

}  // namespace

Opener desktop_opener() {
  return {&through_platform<&platform::open_path>, &through_platform<&platform::reveal_path>};
}

base::Result<nlohmann::json> get_instance_image(std::string id) {
  auto image = instances::get_instance_image(id);
  if (!image) return std::unexpected(std::move(image.error()));
  return *image ? nlohmann::json(**image) : nlohmann::json(nullptr);
}

base::Status open_instance_folder(std::string id, std::optional<std::string> subfolder) {
  return instances::open_instance_folder(id, subfolder, desktop_opener());
}

base::Status open_folder_in_vscode(std::string instance_id) {
  return instances::open_folder_in_vscode(instance_id, &find_vscode, &platform::start_detached);
}

base::Status open_file_in_vscode(std::string instance_id, std::string relative_path) {
  return instances::open_file_in_vscode(instance_id, relative_path, &find_vscode, &platform::start_detached);
}

base::Status open_file_in_editor(std::string instance_id, std::string relative_path) {
  return instances::open_file_in_editor(instance_id, relative_path, desktop_opener());
}

base::Status reveal_instance_file(std::string instance_id, std::string relative_path) {
  return instances::reveal_instance_file(instance_id, relative_path, desktop_opener());
}

}  // namespace corvane::instances::commands
