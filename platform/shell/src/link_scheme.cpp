// SPDX-License-Identifier: MIT
#include "corvane/platform/shell/link_scheme.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "corvane/base/atomic_write.hpp"
#include "corvane/platform/shell/config.hpp"

extern char** environ;

namespace corvane::platform::shell {
namespace {

namespace fs = std::filesystem;

// One Exec argument as the entry format wants it: quoted when it holds a
// reserved character, with the quoting escapes and then the string escapes
// applied, and "%" doubled so it is no field code.
std::expected<std::string, std::string> exec_argument(std::string_view arg) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  bool quote = false;
  std::string inner;
  for (char c : arg) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return std::unexpected(fmt::format("the path {:?} cannot be written into a desktop entry", arg));
    if (kReserved.find(c) != std::string_view::npos) quote = true;
    if (c == '"' || c == '`' || c == '$' || c == '\\') inner += '\\';
    if (c == '%') inner += '%';
    inner += c;
  }
  if (!quote) return inner;
  std::string escaped = "\"";
  for (char c : inner) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped + '"';
}

// Runs a desktop tool and waits for it; its output is of no interest.
std::expected<void, std::string> run_tool(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::unexpected(fmt::format("cannot start {}: {}", argv[0], std::strerror(rc)));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::unexpected(fmt::format("{} {} failed", argv[0], argv.size() > 1 ? argv[1] : ""));
  return {};
}

std::optional<std::string> read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

std::string desktop_entry_name() { return fmt::format("{}.desktop", kIdentifier); }

fs::path applications_folder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "applications";
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "/") / ".local" / "share" / "applications";
}

std::expected<std::string, std::string> desktop_entry_text(const fs::path& executable) {
  auto exec = exec_argument(executable.string());
  if (!exec) return std::unexpected(exec.error());
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name={}\n"
      "Comment=Minecraft launcher with intelligent mod management\n"
      "Exec={} %u\n"
      "Terminal=false\n"
      "Categories=Game;\n"
      "MimeType=x-scheme-handler/{};\n",
      kProductName, *exec, kLinkScheme);
}

std::expected<fs::path, std::string> register_link_scheme(const fs::path& executable) {
  auto text = desktop_entry_text(executable);
  if (!text) return std::unexpected(text.error());
  const fs::path entry = applications_folder() / desktop_entry_name();
  if (read_text(entry) != *text) {
    std::error_code ec;
    fs::create_directories(entry.parent_path(), ec);
    if (ec) return std::unexpected(fmt::format("{}: {}", entry.parent_path().string(), ec.message()));
    if (auto written = base::write_file_atomic_sync(entry, *text); !written)
      return std::unexpected(written.error().display());
  }
  // The desktop's own tool records the default in the user's mimeapps.list.
  auto made_default = run_tool(
      {"xdg-mime", "default", desktop_entry_name(), fmt::format("x-scheme-handler/{}", kLinkScheme)});
  if (!made_default) return std::unexpected(made_default.error());
  return entry;
}

}  // namespace corvane::platform::shell
