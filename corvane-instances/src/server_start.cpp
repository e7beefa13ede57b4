// SPDX-License-Identifier: MIT
#include "corvane/instances/server_start.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "corvane/base/atomic_write.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/instances/eula.hpp"
#include "corvane/platform/os.hpp"
#include "corvane/server/properties.hpp"

namespace corvane::instances {

namespace log = base::log;

namespace {

constexpr std::string_view kTarget = "corvane_instances::execution";
constexpr std::string_view kManagedMarker = "# Corvane managed JVM args";
constexpr std::uint16_t kDefaultPort = 25565;

bool is_managed_line(std::string_view line) {
  return line.starts_with("-Xms") || line.starts_with("-Xmx") || line.starts_with("-Dfile.encoding=") ||
         line.starts_with("-Dstdout.encoding=") || line.starts_with("-Dstderr.encoding=");
}

std::string_view loader_label(ServerLoader loader) {
  return loader == ServerLoader::Forge ? "Forge" : "NeoForge";
}
std::string_view loader_marker(ServerLoader loader) {
  return loader == ServerLoader::Forge ? "minecraftforge" : "neoforged";
}

std::string quoted(const std::filesystem::path& path) { return fmt::format("{:?}", path.string()); }

}  // namespace

base::Result<std::uint16_t> server_properties_port(const std::filesystem::path& server_dir) {
  const auto path = server_dir / "server.properties";
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return kDefaultPort;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::unexpected(base::LauncherError::invalid_config(
        fmt::format("Не удалось прочитать server.properties: {}", path.string())));
  }
  std::stringstream text;
  text << in.rdbuf();
  const auto properties = server::parse_properties(text.str());
  auto it = properties.find("server-port");
  if (it == properties.end()) return kDefaultPort;
  std::uint16_t port = 0;
  auto [ptr, err] = std::from_chars(it->second.data(), it->second.data() + it->second.size(), port);
  if (err != std::errc{} || ptr != it->second.data() + it->second.size()) return kDefaultPort;
  return port;
}

base::Status probe_server_port(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool free = false;
  if (fd >= 0) {
    // SO_REUSEADDR as the server itself sets it, so a port in TIME_WAIT is not reported busy.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    free = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
  }
  if (free) return {};
  return std::unexpected(base::LauncherError::invalid_config(fmt::format(
      "Порт {} уже используется другим приложением. Смените порт сервера в настройках или закройте "
      "программу, которая его занимает.",
      port)));
}

std::string managed_user_jvm_args(std::uint32_t memory_min_mb, std::uint32_t memory_max_mb) {
  return fmt::format(
      "{}\n-Xms{}M\n-Xmx{}M\n-Dfile.encoding=UTF-8\n-Dstdout.encoding=UTF-8\n-Dstderr.encoding=UTF-8\n",
      kManagedMarker, memory_min_mb, memory_max_mb);
}

std::string merge_user_jvm_args(std::string_view existing, std::uint32_t memory_min_mb,
                                std::uint32_t memory_max_mb) {
  std::string kept;
  std::size_t managed_left = 0;
  for (std::size_t at = 0; at < existing.size();) {
    const auto end = existing.find('\n', at);
    const auto next = end == std::string_view::npos ? existing.size() : end + 1;
    const std::string_view line = existing.substr(at, next - at);
    at = next;
    std::string_view bare = line.substr(0, line.find_first_of("\r\n"));
    if (bare == kManagedMarker) {
      managed_left = 5;
      continue;
    }
    if (managed_left > 0 && is_managed_line(bare)) {
      --managed_left;
      continue;
    }
    managed_left = 0;
    kept.append(line);
  }
  if (!kept.empty() && !kept.ends_with('\n')) kept.push_back('\n');
  // The block goes last: where the user's lines name a heap size too, the launcher's setting wins.
  return kept + managed_user_jvm_args(memory_min_mb, memory_max_mb);
}

std::vector<std::filesystem::path> find_files_named(const std::filesystem::path& folder,
                                                    std::string_view name) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (std::filesystem::is_directory(it->path(), type_ec)) {
      auto inner = find_files_named(it->path(), name);
      found.insert(found.end(), inner.begin(), inner.end());
    } else if (it->path().filename().string() == name) {
      found.push_back(it->path());
    }
  }
  return found;
}

bool has_path_component(const std::filesystem::path& path, std::string_view name) {
  return std::ranges::any_of(path, [&](const std::filesystem::path& part) { return part.string() == name; });
}

std::string_view run_script_argfile_name() {
  return platform::game_os().name == "windows" ? "win_args.txt" : "unix_args.txt";
}

std::optional<std::filesystem::path> choose_run_script_argfile(std::vector<std::filesystem::path> found,
                                                               ServerLoader loader) {
  std::vector<std::filesystem::path> own;
  std::ranges::copy_if(found, std::back_inserter(own),
                       [&](const auto& p) { return has_path_component(p, loader_marker(loader)); });
  if (!own.empty()) {
    if (own.size() != found.size()) {
      log::info(kTarget, "Argfiles: отфильтровано {} чужих, осталось {} для {}", found.size() - own.size(),
                own.size(), loader_label(loader));
    }
    found = std::move(own);
  }
  if (found.empty()) return std::nullopt;
  std::ranges::stable_sort(found, {}, [](const auto& p) { return p.string().size(); });
  return found.front();
}

base::Result<std::optional<platform::ProcessSpec>> prepare_run_script_command(
    const std::filesystem::path& java, const std::filesystem::path& server_dir, ServerLoader loader,
    std::uint32_t memory_min_mb, std::uint32_t memory_max_mb) {
  log::info(kTarget, "Checking for run script (Forge/NeoForge server)...");
  if (auto eula = check_eula(server_dir); !eula) return std::unexpected(eula.error());
  const auto user_args = server_dir / "user_jvm_args.txt";
  std::string existing;
  if (std::ifstream in(user_args, std::ios::binary); in) {
    std::stringstream text;
    text << in.rdbuf();
    existing = text.str();
  }
  if (auto written = base::write_file_atomic_sync(
          user_args, merge_user_jvm_args(existing, memory_min_mb, memory_max_mb));
      !written) {
    log::warn(kTarget, "Failed to write user_jvm_args.txt: {}", written.error().display());
  }
  const auto libraries = server_dir / "libraries";
  std::error_code ec;
  if (!std::filesystem::is_directory(libraries, ec)) {
    log::info(kTarget, "No libraries folder found");
    return std::nullopt;
  }
  log::info(kTarget, "Looking for argfiles in libraries folder...");
  const auto name = run_script_argfile_name();
  auto chosen = choose_run_script_argfile(find_files_named(libraries, name), loader);
  if (!chosen) {
    log::info(kTarget, "No {} found in libraries folder", name);
    return std::nullopt;
  }
  log::info(kTarget, "Found argfile: {}", quoted(*chosen));
  platform::ProcessSpec command;
  command.program = java;
  command.working_dir = server_dir;
  if (std::filesystem::exists(user_args, ec)) command.args.push_back("@" + user_args.string());
  command.args.push_back("@" + chosen->string());
  command.args.push_back("--nogui");
  command.stdin_mode = platform::Stdio::Pipe;
  command.stdout_mode = platform::Stdio::Pipe;
  command.stderr_mode = platform::Stdio::Pipe;
  log::info(kTarget, "Launching with argfiles, Java: {}", quoted(java));
  return command;
}

}  // namespace corvane::instances
