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

#include "corvane/base/command/call.hpp"
#include "corvane/platform/shell/window.hpp"

namespace corvane::platform::shell {

// A page call and its answer are the application's own types.
using base::command::Answer;
using base::command::AnswerChannel;
using base::command::Arguments;
using base::command::BytesPayload;
using base::command::CommandCall;
using base::command::Dispatcher;

// Where the file service may reach: the application's own folders and the
// files the user picked in a dialog, never the web view's data folder.
class FileScope {
 public:
  FileScope(std::vector<std::filesystem::path> roots, std::vector<std::filesystem::path> denied);
  // Admits one more file (a dialog's pick).
  void allow_file(const std::filesystem::path& file);
  // Admits a picked folder with everything below it.
  void allow_folder(const std::filesystem::path& folder);
  bool permits(const std::filesystem::path& path) const;

 private:
  std::vector<std::filesystem::path> roots_;
  std::vector<std::filesystem::path> denied_;
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> picked_;
  std::vector<std::filesystem::path> picked_folders_;
};

// The application's folders by the identifier: data, config, cache (XDG).
std::vector<std::filesystem::path> application_folders(std::string_view identifier);

// What the page asks of a file dialog ("options" of `plugin:dialog|open` and
// `plugin:dialog|save`: title, defaultPath, filters [{name, extensions}],
// directory, multiple).
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot; "*" takes every file
};
struct FileDialogRequest {
  std::string title;
  std::string default_path;  // a folder to start in, a file, or a suggested name
  std::vector<FileFilter> filters;
  bool directory = false;  // pick folders instead of files
  bool multiple = false;
};

// What the page asks of a message box ("options" of `plugin:dialog|message`:
// message, title, kind "info"|"warning"|"error", buttons "Ok"|"OkCancel"|"YesNo",
// okLabel, cancelLabel). A plain message, a confirmation and a yes/no question
// differ only in their buttons.
enum class MessageKind { info, warning, error };
enum class MessageButtons { ok, ok_cancel, yes_no };
struct MessageRequest {
  std::string title;
  std::string message;
  MessageKind kind = MessageKind::info;
  MessageButtons buttons = MessageButtons::ok;
  std::string ok_label;  // empty: the usual "OK" or "Yes"
  std::string cancel_label;
};

// Native dialogs; a file dialog answers none when the user cancelled, a
// message box whether the user accepted it (OK or Yes).
struct DialogHost {
  std::function<std::expected<std::optional<std::vector<std::string>>, std::string>(const FileDialogRequest&)>
      open;
  std::function<std::expected<std::optional<std::string>, std::string>(const FileDialogRequest&)> save;
  std::function<std::expected<bool, std::string>(const MessageRequest&)> message;
};

struct ServiceHost {
  MainWindow* window = nullptr;  // none in a run without windows
  FileScope* files = nullptr;
  DialogHost dialogs{};  // empty in a run without a desktop
  std::function<std::expected<void, std::string>(std::string_view)> open_url{};
  std::function<void(int)> exit{};
  // Every window by label, and the page's own further windows; none in a run
  // without windows, where only `window` (if any) answers as "main".
  WindowSet* windows = nullptr;
  // Sends an event to every page (the page's side of the event bus).
  std::function<void(std::string_view event, const nlohmann::json& payload)> emit{};
};

// Answers one granted service command; none when the service has no such command.
std::optional<Answer> answer_service(const ServiceHost& host, std::string_view identifier,
                                     const nlohmann::json& args);

// The opener's scope: mail, telephone, HTTP and HTTPS links.
bool opener_permits(std::string_view url);

}  // namespace corvane::platform::shell
