// SPDX-License-Identifier: MIT
#include "corvane/platform/shell/services.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "corvane/base/atomic_write.hpp"
#include "corvane/platform/shell/config.hpp"

namespace corvane::platform::shell {
namespace {

namespace fs = std::filesystem;

Answer ok(const nlohmann::json& value) {
  return {true, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}
Answer fail(std::string_view text) {
  return {false, nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

// Lexically normal, with symbolic links of the existing part resolved, so a
// link inside an allowed folder can't lead outside it.
std::optional<fs::path> resolved(const fs::path& path) {
  if (!path.is_absolute()) return std::nullopt;
  std::error_code ec;
  auto canonical = fs::weakly_canonical(path, ec);
  if (ec) return std::nullopt;
  return canonical.lexically_normal();
}

bool within(const fs::path& path, const fs::path& root) {
  auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return r == root.end();
}

fs::path xdg_folder(const char* variable, const char* fallback) {
  if (const char* v = std::getenv(variable); v && fs::path(v).is_absolute()) return v;
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "/") / fallback;
}

std::optional<std::string> text_arg(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::expected<std::string, std::string> read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("failed to open file at path: {}", path.string()));
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The window a call names by its "label"; the main window when it names none.
MainWindow* target_window(const ServiceHost& host, const nlohmann::json& args) {
  const std::string label = text_arg(args, "label").value_or(std::string(kMainWindow));
  if (host.windows) return host.windows->find(label);
  return label == kMainWindow ? host.window : nullptr;
}

std::optional<Answer> window_service(const ServiceHost& host, std::string_view command,
                                     const nlohmann::json& args) {
  if (command == "get_all_windows") {
    if (host.windows) return ok(host.windows->labels());
    nlohmann::json labels = nlohmann::json::array();
    if (host.window && host.window->exists()) labels.push_back(kMainWindow);
    return ok(labels);
  }
  MainWindow* window = target_window(host, args);
  if (window == nullptr || !window->exists()) return fail("window not found");
  auto status = [](WindowStatus s) { return s ? ok(nullptr) : fail(s.error()); };
  auto flag = [](std::expected<bool, std::string> b) { return b ? ok(*b) : fail(b.error()); };
  if (command == "show") return status(window->show());
  if (command == "minimize") return status(window->minimize());
  if (command == "maximize") return status(window->maximize());
  if (command == "toggle_maximize" || command == "internal_toggle_maximize")
    return status(window->toggle_maximize());
  if (command == "close" || command == "destroy") return status(window->close());
  if (command == "start_dragging") return status(window->start_dragging());
  if (command == "is_visible") return flag(window->is_visible());
  if (command == "is_maximized") return flag(window->is_maximized());
  if (command == "is_minimized") return flag(window->is_minimized());
  if (command == "is_focused") return flag(window->is_focused());
  if (command == "title") {
    auto t = window->title();
    return t ? ok(*t) : fail(t.error());
  }
  return std::nullopt;
}

std::optional<Answer> fs_service(FileScope* scope, std::string_view command, const nlohmann::json& args) {
  auto path_text = text_arg(args, "path");
  if (!path_text) return fail("missing path");
  const fs::path path(*path_text);
  if (scope == nullptr || !scope->permits(path)) return fail(fmt::format("forbidden path: {}", *path_text));
  std::error_code ec;
  if (command == "exists") return ok(fs::exists(path, ec));
  if (command == "mkdir") {
    const bool recursive = args.value("options", nlohmann::json::object()).value("recursive", false);
    recursive ? fs::create_directories(path, ec) : fs::create_directory(path, ec);
    return ec ? fail(ec.message()) : ok(nullptr);
  }
  if (command == "read_dir") {
    nlohmann::json entries = nlohmann::json::array();
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      entries.push_back({{"name", it->path().filename().string()},
                         {"isDirectory", it->is_directory()},
                         {"isFile", it->is_regular_file()},
                         {"isSymlink", it->is_symlink()}});
    }
    return ec ? fail(ec.message()) : ok(entries);
  }
  if (command == "read_text_file" || command == "read_file") {
    auto content = read_whole(path);
    if (!content) return fail(content.error());
    if (command == "read_text_file") return ok(*content);
    nlohmann::json bytes = nlohmann::json::array();
    for (unsigned char c : *content) bytes.push_back(c);
    return ok(bytes);
  }
  if (command == "write_text_file" || command == "write_file") {
    auto data = args.find("data");
    std::string bytes;
    if (data != args.end() && data->is_string()) {
      bytes = data->get<std::string>();
    } else if (data != args.end() && data->is_array()) {
      for (const auto& b : *data) {
        if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return fail("invalid file contents");
        bytes.push_back(static_cast<char>(b.get<std::uint64_t>()));
      }
    } else {
      return fail("missing data");
    }
    auto written = base::write_file_atomic_sync(path, bytes);
    return written ? ok(nullptr) : fail(written.error().display());
  }
  return std::nullopt;
}

// Reads the optional members of an options object; every member the page
// sends must have the expected type, so a mistake is reported, not ignored.
class Options {
 public:
  explicit Options(const nlohmann::json& args) {
    if (!args.is_object()) return;
    if (auto it = args.find("options"); it != args.end()) {
      if (it->is_object())
        value_ = *it;
      else if (!it->is_null())
        error_ = "options must be an object";
    }
  }
  const std::optional<std::string>& error() const { return error_; }
  void text(const char* key, std::string& out) { read(key, out, &nlohmann::json::is_string); }
  void flag(const char* key, bool& out) { read(key, out, &nlohmann::json::is_boolean); }
  // A size in logical pixels: a positive whole number of at most 16384.
  void size(const char* key, int& out) {
    const nlohmann::json* v = member(key);
    if (v == nullptr || error_) return;
    if (!v->is_number() || v->get<double>() < 1 || v->get<double>() > 16384)
      return fail_with(key, "a size between 1 and 16384");
    out = static_cast<int>(v->get<double>());
  }
  // One of a few names, each standing for a value.
  template <class E>
  void choice(const char* key, E& out, std::initializer_list<std::pair<std::string_view, E>> names,
              const char* wanted) {
    std::string name;
    text(key, name);
    if (name.empty() || error_) return;
    for (const auto& [n, value] : names) {
      if (n == name) {
        out = value;
        return;
      }
    }
    fail_with(key, wanted);
  }
  const nlohmann::json* member(const char* key) {
    auto it = value_.find(key);
    return it == value_.end() || it->is_null() ? nullptr : &*it;
  }
  void fail_with(const char* key, const char* wanted) {
    if (!error_) error_ = fmt::format("options.{} must be {}", key, wanted);
  }

 private:
  template <class T>
  void read(const char* key, T& out, bool (nlohmann::json::*is)() const noexcept) {
    const nlohmann::json* v = member(key);
    if (v == nullptr || error_) return;
    if (!((*v).*is)())
      return fail_with(key, std::is_same_v<T, std::string> ? "a string"
                            : std::is_same_v<T, bool>      ? "a boolean"
                                                           : "a number");
    out = v->get<T>();
  }
  nlohmann::json value_ = nlohmann::json::object();
  std::optional<std::string> error_;
};

std::expected<FileDialogRequest, std::string> file_dialog_request(const nlohmann::json& args) {
  Options o(args);
  FileDialogRequest r;
  o.text("title", r.title);
  o.text("defaultPath", r.default_path);
  o.flag("directory", r.directory);
  o.flag("multiple", r.multiple);
  if (const nlohmann::json* filters = o.member("filters")) {
    bool valid = filters->is_array();
    for (const auto& f : valid ? *filters : nlohmann::json::array()) {
      valid = f.is_object() && f.value("name", nlohmann::json()).is_string() && f.contains("extensions") &&
              f["extensions"].is_array();
      if (!valid) break;
      FileFilter filter{f["name"].get<std::string>(), {}};
      for (const auto& e : f["extensions"]) {
        valid = e.is_string() && !e.get<std::string>().empty() &&
                e.get<std::string>().find('/') == std::string::npos;
        if (!valid) break;
        filter.extensions.push_back(e.get<std::string>());
      }
      if (!valid) break;
      r.filters.push_back(std::move(filter));
    }
    if (!valid) o.fail_with("filters", "a list of {name, extensions} with extensions as non-empty names");
  }
  if (o.error()) return std::unexpected(*o.error());
  return r;
}

std::expected<MessageRequest, std::string> message_request(const nlohmann::json& args) {
  Options o(args);
  MessageRequest r;
  o.text("message", r.message);
  o.text("title", r.title);
  o.text("okLabel", r.ok_label);
  o.text("cancelLabel", r.cancel_label);
  o.choice<MessageKind>(
      "kind", r.kind,
      {{"info", MessageKind::info}, {"warning", MessageKind::warning}, {"error", MessageKind::error}},
      R"("info", "warning" or "error")");
  o.choice<MessageButtons>("buttons", r.buttons,
                           {{"Ok", MessageButtons::ok},
                            {"OkCancel", MessageButtons::ok_cancel},
                            {"YesNo", MessageButtons::yes_no}},
                           R"("Ok", "OkCancel" or "YesNo")");
  if (!o.error() && r.message.empty()) o.fail_with("message", "a text");
  if (o.error()) return std::unexpected(*o.error());
  return r;
}

std::optional<Answer> dialog_service(const ServiceHost& host, std::string_view command,
                                     const nlohmann::json& args) {
  constexpr const char* kNoDesktop = "dialogs need a desktop session";
  if (command == "open" || command == "save") {
    auto request = file_dialog_request(args);
    if (!request) return fail(request.error());
    if (command == "save") {
      if (!host.dialogs.save) return fail(kNoDesktop);
      auto picked = host.dialogs.save(*request);
      if (!picked) return fail(picked.error());
      if (!*picked) return ok(nullptr);
      host.files->allow_file(**picked);
      return ok(**picked);
    }
    if (!host.dialogs.open) return fail(kNoDesktop);
    auto picked = host.dialogs.open(*request);
    if (!picked) return fail(picked.error());
    if (!*picked || (*picked)->empty()) return ok(nullptr);
    for (const auto& path : **picked) {
      request->directory ? host.files->allow_folder(path) : host.files->allow_file(path);
    }
    return request->multiple ? ok(**picked) : ok((*picked)->front());
  }
  if (command == "message") {
    auto request = message_request(args);
    if (!request) return fail(request.error());
    if (!host.dialogs.message) return fail(kNoDesktop);
    auto answered = host.dialogs.message(*request);
    return answered ? ok(*answered) : fail(answered.error());
  }
  return std::nullopt;
}

// A window label: letters, digits and "-", "/", ":", "_".
bool plain_label(std::string_view label) {
  return !label.empty() && std::ranges::all_of(label, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

std::expected<WindowRequest, std::string> window_request(const nlohmann::json& args) {
  Options o(args);
  WindowRequest r;
  o.text("label", r.label);
  o.text("url", r.url);
  o.text("title", r.title);
  WindowShape& shape = r.shape;
  o.size("width", shape.width);
  o.size("height", shape.height);
  o.size("minWidth", shape.min_width);
  o.size("minHeight", shape.min_height);
  o.flag("center", shape.center);
  o.flag("visible", shape.visible);
  o.flag("decorations", shape.decorations);
  o.flag("resizable", shape.resizable);
  if (!plain_label(r.label)) o.fail_with("label", "a name of letters, digits, \"-\", \"/\", \":\" or \"_\"");
  // Only pages of the application's own origin: a window of ours showing a
  // foreign page would hand that page the bridge.
  if (r.url.empty()) r.url = "index.html";
  if (r.url.find(':') < r.url.find_first_of("/?#") || r.url.starts_with("//") || r.url.starts_with('\\'))
    o.fail_with("url", "a page of the application, such as \"index.html\"");
  if (r.title.empty()) r.title = r.label;
  if (o.error()) return std::unexpected(*o.error());
  return r;
}

std::optional<Answer> webview_service(const ServiceHost& host, std::string_view command,
                                      const nlohmann::json& args) {
  if (command == "get_all_webviews") return window_service(host, "get_all_windows", args);
  if (command != "create_webview_window") return std::nullopt;
  auto request = window_request(args);
  if (!request) return fail(request.error());
  if (!host.windows) return fail("windows need a desktop session");
  auto created = host.windows->create(*request);
  return created ? ok(nullptr) : fail(created.error());
}

std::optional<Answer> event_service(const ServiceHost& host, std::string_view command,
                                    const nlohmann::json& args) {
  if (command != "emit" && command != "emit_to") return std::nullopt;
  auto event = text_arg(args, "event");
  if (!event || event->empty()) return fail("missing event");
  if (host.emit) host.emit(*event, args.value("payload", nlohmann::json()));
  return ok(nullptr);
}

}  // namespace

FileScope::FileScope(std::vector<fs::path> roots, std::vector<fs::path> denied) {
  for (const auto& r : roots) {
    if (auto p = resolved(r)) roots_.push_back(*p);
  }
  for (const auto& d : denied) {
    if (auto p = resolved(d)) denied_.push_back(*p);
  }
}

void FileScope::allow_file(const fs::path& file) {
  if (auto p = resolved(file)) {
    std::lock_guard lock(mutex_);
    picked_.insert(*p);
  }
}

void FileScope::allow_folder(const fs::path& folder) {
  if (auto p = resolved(folder)) {
    std::lock_guard lock(mutex_);
    picked_folders_.push_back(*p);
  }
}

bool FileScope::permits(const fs::path& path) const {
  auto p = resolved(path);
  if (!p) return false;
  for (const auto& d : denied_) {
    if (within(*p, d)) return false;
  }
  for (const auto& r : roots_) {
    if (within(*p, r)) return true;
  }
  std::lock_guard lock(mutex_);
  return picked_.contains(*p) ||
         std::ranges::any_of(picked_folders_, [&](const fs::path& f) { return within(*p, f); });
}

std::vector<fs::path> application_folders(std::string_view identifier) {
  return {xdg_folder("XDG_DATA_HOME", ".local/share") / identifier,
          xdg_folder("XDG_CONFIG_HOME", ".config") / identifier,
          xdg_folder("XDG_CACHE_HOME", ".cache") / identifier};
}

bool opener_permits(std::string_view url) {
  for (std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
    if (url.starts_with(prefix)) return true;
  }
  return false;
}

std::optional<Answer> answer_service(const ServiceHost& host, std::string_view identifier,
                                     const nlohmann::json& args) {
  const std::size_t bar = identifier.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  const std::string_view service = identifier.substr(7, bar - 7);
  const std::string_view command = identifier.substr(bar + 1);
  if (service == "app") {
    if (command == "name") return ok(kProductName);
    if (command == "version") return ok(kVersion);
    if (command == "identifier") return ok(kIdentifier);
    return std::nullopt;
  }
  if (service == "window") return window_service(host, command, args);
  if (service == "webview") return webview_service(host, command, args);
  if (service == "event") return event_service(host, command, args);
  if (service == "fs") return fs_service(host.files, command, args);
  if (service == "dialog") return dialog_service(host, command, args);
  if (service == "opener") {
    if (command == "open_url") {
      auto url = text_arg(args, "url");
      if (!url) return fail("missing url");
      if (!opener_permits(*url) || !host.open_url)
        return fail(fmt::format("Not allowed to open url {}", *url));
      auto opened = host.open_url(*url);
      return opened ? ok(nullptr) : fail(opened.error());
    }
    if (command == "open_path") {
      return fail(fmt::format("Not allowed to open path {}", text_arg(args, "path").value_or("")));
    }
    return std::nullopt;
  }
  if (service == "process" && command == "exit" && host.exit) {
    const int code = args.is_object() && args.contains("code") && args["code"].is_number_integer()
                         ? args["code"].get<int>()
                         : 0;
    host.exit(code);
    return ok(nullptr);
  }
  return std::nullopt;
}

}  // namespace corvane::platform::shell
