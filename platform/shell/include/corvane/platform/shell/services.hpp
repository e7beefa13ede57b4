// SPDX-License-Identifier: MIT
// The shell's own services that the page calls as "plugin:<service>|<command>":
// application facts, the main window, files, dialogs and the opener. The
// bridge lets a call through only when the permission table grants it.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/platform/shell/call.hpp"
#include "corvane/platform/shell/window.hpp"

namespace corvane::platform::shell {

// Where the file service may reach: the application's own folders and the
// files the user picked in a dialog, never the web view's data folder.
class FileScope {
 public:
  FileScope(std::vector<std::filesystem::path> roots, std::vector<std::filesystem::path> denied);
  // Admits one more file (a dialog's pick).
  void allow_file(const std::filesystem::path& file);
  bool permits(const std::filesystem::path& path) const;

 private:
  std::vector<std::filesystem::path> roots_;
  std::vector<std::filesystem::path> denied_;
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> picked_;
};

// The application's folders by the identifier: data, config, cache (XDG).
std::vector<std::filesystem::path> application_folders(std::string_view identifier);

// A native file or message dialog; none when the user cancelled.
struct DialogHost {
  std::function<std::expected<std::optional<std::vector<std::string>>, std::string>(
      const nlohmann::json& options)>
      open;
  std::function<std::expected<std::optional<std::string>, std::string>(const nlohmann::json& options)> save;
  std::function<std::expected<bool, std::string>(const nlohmann::json& options)> message;
};

struct ServiceHost {
  MainWindow* window = nullptr;  // none in a run without windows
  FileScope* files = nullptr;
  DialogHost dialogs;  // empty in a run without a desktop
  std::function<std::expected<void, std::string>(std::string_view)> open_url;
  std::function<void(int)> exit;
};

// Answers one granted service command; none when the service has no such command.
std::optional<Answer> answer_service(const ServiceHost& host, std::string_view identifier,
                                     const nlohmann::json& args);

// The opener's scope: mail, telephone, HTTP and HTTPS links.
bool opener_permits(std::string_view url);

}  // namespace corvane::platform::shell
