// SPDX-License-Identifier: MIT
#include "corvane/platform/shell/services.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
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

std::optional<Answer> window_service(MainWindow* window, std::string_view command) {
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

std::optional<Answer> dialog_service(const ServiceHost& host, std::string_view command,
                                     const nlohmann::json& args) {
  const nlohmann::json options =
      args.is_object() ? args.value("options", nlohmann::json::object()) : nlohmann::json::object();
  if (command == "open") {
    if (!host.dialogs.open) return fail("dialogs need a desktop session");
    auto picked = host.dialogs.open(options);
    if (!picked) return fail(picked.error());
    if (!*picked) return ok(nullptr);
    for (const auto& file : **picked) host.files->allow_file(file);
    return ok(**picked);
  }
  if (command == "save") {
    if (!host.dialogs.save) return fail("dialogs need a desktop session");
    auto picked = host.dialogs.save(options);
    if (!picked) return fail(picked.error());
    if (!*picked) return ok(nullptr);
    host.files->allow_file(**picked);
    return ok(**picked);
  }
  if (command == "message") {
    if (!host.dialogs.message) return fail("dialogs need a desktop session");
    auto answered = host.dialogs.message(options);
    return answered ? ok(*answered) : fail(answered.error());
  }
  return std::nullopt;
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
  return picked_.contains(*p);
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
  if (service == "window") return window_service(host.window, command);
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
