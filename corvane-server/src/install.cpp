// SPDX-License-Identifier: MIT
#include "corvane/server/install.hpp"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "corvane/base/endpoints.hpp"
#include "corvane/base/ids.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/net/client.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/download/status.hpp"
#include "corvane/game/forge_install.hpp"
#include "corvane/game/loader_versions.hpp"
#include "corvane/game/manifest.hpp"
#include "corvane/game/neoforge_install.hpp"
#include "corvane/settings/store.hpp"
#include "files.hpp"

namespace corvane::server {

namespace fs = std::filesystem;
namespace log = base::log;
using Kind = GameServerErrorKind;

namespace {

// The most of an installer's output an error text carries, in characters.
constexpr std::size_t kInstallerTailChars = 2000;

GameServerError network(std::string text) { return GameServerError::make(Kind::Network, std::move(text)); }

std::expected<base::net::HttpResponse, GameServerError> send_get(const std::string& url) {
  base::net::HttpRequest request;
  request.url = url;
  auto response = base::net::shared_http_client().send(request);
  if (!response) return std::unexpected(network(response.error().message));
  return std::move(*response);
}

// The body read as JSON, whatever the status.
ServerResult<nlohmann::json> read_json(base::net::HttpResponse response) {
  auto text = response.read_text();
  if (!text) return std::unexpected(network(text.error().message));
  try {
    return nlohmann::json::parse(*text);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(network(e.what()));
  }
}

ServerResult<nlohmann::json> get_json(const std::string& url) {
  auto response = send_get(url);
  if (!response) return std::unexpected(std::move(response.error()));
  return read_json(std::move(*response));
}

ServerResult<nlohmann::json> get_json_array(const std::string& url) {
  auto value = get_json(url);
  if (value && !value->is_array()) return std::unexpected(network("invalid type: expected a sequence"));
  return value;
}

const std::string* text_at(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

bool is_true_at(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return false;
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// The first element `stable` accepts, else the first element; null when empty.
template <class Stable>
const nlohmann::json* pick_stable(const nlohmann::json& list, Stable stable) {
  if (list.empty()) return nullptr;
  for (const auto& entry : list) {
    if (stable(entry)) return &entry;
  }
  return &list.front();
}

// The last `limit` characters of well-formed UTF-8 text, behind "…".
std::string keep_tail(std::string text) {
  std::size_t chars = 0;
  for (std::size_t i = text.size(); i > 0; --i) {
    if ((static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) continue;
    if (++chars == kInstallerTailChars) return i - 1 == 0 ? text : "…" + text.substr(i - 1);
  }
  return text;
}

std::string installer_output_text(const platform::ProcessOutput& output) {
  std::string text(base::trim_unicode(base::to_utf8_lossy(output.stderr_bytes)));
  if (text.empty()) text = base::trim_unicode(base::to_utf8_lossy(output.stdout_bytes));
  return keep_tail(std::move(text));
}

platform::ProcessSpec installer_command(const fs::path& java, const fs::path& server_dir,
                                        std::vector<std::string> args) {
  platform::ProcessSpec spec;
  spec.program = java;
  spec.args = std::move(args);
  spec.working_dir = server_dir;
  spec.stdin_mode = platform::Stdio::Inherit;
  spec.stdout_mode = platform::Stdio::Pipe;
  spec.stderr_mode = platform::Stdio::Pipe;
  return spec;
}

ServerResult<ServerInstallResult> install_vanilla_server(const fs::path& server_dir,
                                                         std::string_view game_version) {
  log::info(kServerInstallLog, "Installing Vanilla server version {}", game_version);
  auto manifest =
      get_json(settings::endpoint_address(base::endpoints::kGameMeta) + "/mc/game/version_manifest_v2.json");
  if (!manifest) return std::unexpected(std::move(manifest.error()));
  const auto versions = manifest->is_object() ? manifest->find("versions") : manifest->end();
  if (!manifest->is_object() || versions == manifest->end() || !versions->is_array())
    return std::unexpected(GameServerError::make(Kind::Config, "Invalid manifest"));
  const nlohmann::json* entry = nullptr;
  for (const auto& candidate : *versions) {
    const std::string* id = text_at(candidate, "id");
    if (id != nullptr && *id == game_version) {
      entry = &candidate;
      break;
    }
  }
  if (entry == nullptr)
    return std::unexpected(
        GameServerError::make(Kind::ServerNotFound, fmt::format("MC version {} not found", game_version)));
  const std::string* url = text_at(*entry, "url");
  if (url == nullptr) return std::unexpected(GameServerError::make(Kind::Config, "No version URL"));
  auto record = get_json(*url);
  if (!record) return std::unexpected(std::move(record.error()));
  const std::string* server_url = nullptr;
  if (record->is_object() && record->contains("downloads")) {
    const auto& downloads = (*record)["downloads"];
    if (downloads.is_object() && downloads.contains("server"))
      server_url = text_at(downloads["server"], "url");
  }
  if (server_url == nullptr)
    return std::unexpected(GameServerError::make(Kind::Config, "No server download URL"));
  const fs::path jar = server_dir / "server.jar";
  if (auto done = download_to_file(*server_url, jar); !done) return std::unexpected(std::move(done.error()));
  log::info(kServerInstallLog, "Vanilla server installed at {}", base::path_to_string_lossy(jar));
  return ServerInstallResult{jar,
                             std::string(game_version),
                             ServerLoaderType::Vanilla,
                             std::nullopt,
                             {"-jar", "server.jar", "nogui"}};
}

// Fetches an installer jar, runs it and removes it after a successful run
// (a failed run leaves it for inspection).
ServerResult<void> fetch_and_run_installer(const std::string& url, const fs::path& server_dir,
                                           std::string_view file_name, const fs::path& java,
                                           std::vector<std::string> args, std::string_view label) {
  const fs::path installer = server_dir / file_name;
  if (auto done = download_to_file(url, installer); !done) return done;
  if (auto ran = run_installer(installer_command(java, server_dir, std::move(args)), label); !ran) return ran;
  remove_quietly(installer);
  return {};
}

GameServerError no_loader_found(ServerLoaderType loader, std::string_view game_version) {
  std::string text;
  switch (loader) {
    case ServerLoaderType::Fabric: text = fmt::format("No Fabric loader for MC {}", game_version); break;
    case ServerLoaderType::Quilt: text = fmt::format("No Quilt loader for MC {}", game_version); break;
    case ServerLoaderType::Forge: text = fmt::format("No Forge for MC {}", game_version); break;
    case ServerLoaderType::NeoForge: text = fmt::format("No NeoForge for MC {}", game_version); break;
    case ServerLoaderType::Vanilla: break;
  }
  return GameServerError::make(Kind::ServerNotFound, std::move(text));
}

// Runs a Forge or NeoForge installer in server mode; after a successful run
// its jar and its log are gone (a failed run leaves both for inspection).
ServerResult<void> run_server_mode_installer(const std::string& url, const fs::path& server_dir,
                                             const std::string& file_name, const fs::path& java,
                                             std::string_view label) {
  if (auto done = fetch_and_run_installer(url, server_dir, file_name, java,
                                          {"-jar", file_name, "--installServer"}, label);
      !done) {
    return done;
  }
  remove_quietly(server_dir / (file_name + ".log"));
  return {};
}

// The jar an older Forge (one without run scripts) starts from: a known
// name, else the first forge*.jar of the folder that is not the installer.
std::optional<fs::path> older_forge_server_jar(const fs::path& server_dir, std::string_view full_version) {
  for (const std::string& name :
       {fmt::format("forge-{}-universal.jar", full_version), fmt::format("forge-{}.jar", full_version),
        fmt::format("forge-{}-server.jar", full_version), std::string("forge-server.jar")}) {
    if (exists_quietly(server_dir / name)) return server_dir / name;
  }
  // A listing that fails part-way simply ends the search.
  std::error_code ec;
  fs::directory_iterator it(server_dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = base::path_to_string_lossy(it->path().filename());
    if (name.starts_with("forge") && name.ends_with(".jar") && name.find("installer") == std::string::npos) {
      return it->path();
    }
  }
  return std::nullopt;
}

ServerResult<ServerInstallResult> install_forge_server(const fs::path& server_dir,
                                                       std::string_view game_version,
                                                       const std::string& forge_version,
                                                       const fs::path& java) {
  log::info(kServerInstallLog, "Installing Forge server: MC {} forge {}", game_version, forge_version);
  const std::string full_version = fmt::format("{}-{}", game_version, forge_version);
  if (auto done = run_server_mode_installer(game::forge_installer_url(full_version), server_dir,
                                            "forge-installer.jar", java, "Инсталлятор Forge");
      !done) {
    return std::unexpected(std::move(done.error()));
  }
  ServerInstallResult result{{}, std::string(game_version), ServerLoaderType::Forge, forge_version, {}};
  if (exists_quietly(server_dir / "run.sh") || exists_quietly(server_dir / "run.bat")) {
    // Modern Forge starts from its argument file; the Windows one serves as
    // proof of the install too, the argument still names the Unix file.
    const fs::path args_dir = server_dir / "libraries" / "net" / "minecraftforge" / "forge" / full_version;
    if (!exists_quietly(args_dir / "unix_args.txt") && !exists_quietly(args_dir / "win_args.txt")) {
      return std::unexpected(GameServerError::make(
          Kind::Config, fmt::format("Forge installed but args file not found at {}",
                                    base::path_to_string_lossy(args_dir / "unix_args.txt"))));
    }
    result.server_jar = server_dir / "libraries";
    result.start_args = {fmt::format("@libraries/net/minecraftforge/forge/{}/unix_args.txt", full_version),
                         "nogui"};
  } else {
    auto jar = older_forge_server_jar(server_dir, full_version);
    if (!jar) {
      return std::unexpected(GameServerError::make(
          Kind::Config, "Forge server jar not found after installation. Check the installer log."));
    }
    const std::string name = jar->filename().string();
    result.start_args = {"-jar", base::is_valid_utf8(name) ? name : std::string("forge-server.jar"), "nogui"};
    result.server_jar = std::move(*jar);
  }
  log::info(kServerInstallLog, "Forge server installed at {}", base::path_to_string_lossy(result.server_jar));
  return result;
}

ServerResult<ServerInstallResult> install_neoforge_server(const fs::path& server_dir,
                                                          std::string_view game_version,
                                                          const std::string& neoforge_version,
                                                          const fs::path& java) {
  log::info(kServerInstallLog, "Installing NeoForge server: MC {} neoforge {}", game_version,
            neoforge_version);
  if (auto done = run_server_mode_installer(game::neoforge_installer_url(neoforge_version), server_dir,
                                            "neoforge-installer.jar", java, "Инсталлятор NeoForge");
      !done) {
    return std::unexpected(std::move(done.error()));
  }
  log::info(kServerInstallLog, "NeoForge server installed");
  return ServerInstallResult{
      server_dir / "libraries",
      std::string(game_version),
      ServerLoaderType::NeoForge,
      neoforge_version,
      {fmt::format("@libraries/net/neoforged/neoforge/{}/unix_args.txt", neoforge_version), "nogui"}};
}

// fabric-server-launch.jar, else the first fabric-server-*-launcher.jar the
// listing shows, else server.jar (not tested for existence).
ServerResult<fs::path> fabric_launch_jar(const fs::path& server_dir) {
  const fs::path preferred = server_dir / "fabric-server-launch.jar";
  std::error_code ec;
  if (fs::exists(preferred, ec) && !ec) return preferred;
  fs::directory_iterator it(server_dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = base::path_to_string_lossy(it->path().filename());
    if (name.starts_with("fabric-server-") && name.ends_with("-launcher.jar")) return it->path();
  }
  if (ec) return std::unexpected(GameServerError::io(ec));
  return server_dir / "server.jar";
}

ServerResult<ServerInstallResult> install_fabric_server(const fs::path& server_dir,
                                                        std::string_view game_version,
                                                        const std::string& loader_version,
                                                        const fs::path& java) {
  log::info(kServerInstallLog, "Installing Fabric server: MC {} loader {}", game_version, loader_version);
  auto installers =
      get_json_array(settings::endpoint_address(base::endpoints::kFabricMeta) + "/versions/installer");
  if (!installers) return std::unexpected(std::move(installers.error()));
  const nlohmann::json* chosen =
      pick_stable(*installers, [](const nlohmann::json& e) { return is_true_at(e, "stable"); });
  const std::string* version = chosen != nullptr ? text_at(*chosen, "version") : nullptr;
  if (version == nullptr)
    return std::unexpected(GameServerError::make(Kind::ServerNotFound, "No Fabric installer found"));
  const std::string url =
      settings::endpoint_address(base::endpoints::kFabricMaven) +
      fmt::format("/net/fabricmc/fabric-installer/{0}/fabric-installer-{0}.jar", *version);
  if (auto done = fetch_and_run_installer(
          url, server_dir, "fabric-installer.jar", java,
          {"-jar", "fabric-installer.jar", "server", "-mcversion", std::string(game_version), "-loader",
           loader_version, "-downloadMinecraft"},
          "Инсталлятор Fabric");
      !done) {
    return std::unexpected(std::move(done.error()));
  }
  auto jar = fabric_launch_jar(server_dir);
  if (!jar) return std::unexpected(std::move(jar.error()));
  log::info(kServerInstallLog, "Fabric server installed at {}", base::path_to_string_lossy(*jar));
  return ServerInstallResult{*jar,
                             std::string(game_version),
                             ServerLoaderType::Fabric,
                             loader_version,
                             {"-jar", base::path_to_string_lossy(jar->filename()), "nogui"}};
}

ServerResult<ServerInstallResult> install_quilt_server(const fs::path& server_dir,
                                                       std::string_view game_version,
                                                       const std::string& loader_version,
                                                       const fs::path& java) {
  log::info(kServerInstallLog, "Installing Quilt server: MC {} loader {}", game_version, loader_version);
  auto installers =
      get_json_array(settings::endpoint_address(base::endpoints::kQuiltMeta) + "/versions/installer");
  if (!installers) return std::unexpected(std::move(installers.error()));
  const std::string* version = installers->empty() ? nullptr : text_at(installers->front(), "version");
  if (version == nullptr)
    return std::unexpected(GameServerError::make(Kind::ServerNotFound, "No Quilt installer found"));
  const std::string url = settings::endpoint_address(base::endpoints::kQuiltMaven) +
                          fmt::format("/org/quiltmc/quilt-installer/{0}/quilt-installer-{0}.jar", *version);
  if (auto done = fetch_and_run_installer(url, server_dir, "quilt-installer.jar", java,
                                          {"-jar", "quilt-installer.jar", "install", "server",
                                           std::string(game_version), loader_version, "--download-server"},
                                          "Инсталлятор Quilt");
      !done) {
    return std::unexpected(std::move(done.error()));
  }
  const fs::path jar = server_dir / "quilt-server-launch.jar";
  log::info(kServerInstallLog, "Quilt server installed at {}", base::path_to_string_lossy(jar));
  return ServerInstallResult{jar,
                             std::string(game_version),
                             ServerLoaderType::Quilt,
                             loader_version,
                             {"-jar", "quilt-server-launch.jar", "nogui"}};
}

}  // namespace

ServerResult<void> download_to_file(const std::string& url, const fs::path& destination) {
  log::debug(kServerInstallLog, "Downloading {} to {}", url, base::path_to_string_lossy(destination));
  auto response = send_get(url);
  if (!response) return std::unexpected(std::move(response.error()));
  if (!response->is_success()) {
    return std::unexpected(network(fmt::format("Download failed: {} returned {}", url,
                                               download::status_with_reason(response->status()))));
  }
  auto bytes = response->read_bytes();
  if (!bytes) return std::unexpected(network(bytes.error().message));
  std::ofstream out(destination, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  out.close();
  if (!out) return std::unexpected(GameServerError::io(std::error_code(errno, std::generic_category())));
  return {};
}

ServerResult<void> run_installer(platform::ProcessSpec command, std::string_view label) {
  const auto failed = [label](const base::IoError& error) {
    return GameServerError::make(Kind::LoaderInstallFailed, fmt::format("{}: {}", label, error.message));
  };
  auto child = platform::Child::spawn(command);
  if (!child) return std::unexpected(failed(child.error()));
  auto output = child->wait_with_output(std::nullopt);
  if (!output) return std::unexpected(failed(output.error()));
  if (output->status && output->status->success()) return {};
  const int code = output->status ? output->status->code_or_minus_one() : -1;
  std::string text = fmt::format("{} завершился с кодом {}", label, code);
  if (const std::string tail = installer_output_text(*output); !tail.empty()) text += ":\n" + tail;
  return std::unexpected(GameServerError::make(Kind::LoaderInstallFailed, std::move(text)));
}

ServerResult<std::optional<std::string>> find_fabric_loader_version(std::string_view game_version) {
  auto response = send_get(settings::endpoint_address(base::endpoints::kFabricMeta) +
                           fmt::format("/versions/loader/{}", game_version));
  if (!response) return std::unexpected(std::move(response.error()));
  if (!response->is_success()) return std::nullopt;
  auto list = read_json(std::move(*response));
  if (!list) return std::unexpected(std::move(list.error()));
  if (!list->is_array()) return std::unexpected(network("invalid type: expected a sequence"));
  const auto loader_of = [](const nlohmann::json& entry) -> const nlohmann::json& {
    static const nlohmann::json none;
    return entry.is_object() && entry.contains("loader") ? entry["loader"] : none;
  };
  const nlohmann::json* chosen =
      pick_stable(*list, [&](const nlohmann::json& e) { return is_true_at(loader_of(e), "stable"); });
  const std::string* version = chosen != nullptr ? text_at(loader_of(*chosen), "version") : nullptr;
  if (version == nullptr) return std::nullopt;
  return *version;
}

ServerResult<std::optional<std::string>> find_quilt_loader_version(std::string_view game_version) {
  auto latest = game::latest_quilt_version(game_version);
  if (latest) return std::move(*latest);
  if (latest.error().kind == base::ErrorKind::LoaderVersionNotFound) return std::nullopt;
  return std::unexpected(network(latest.error().display()));
}

ServerResult<std::optional<std::string>> find_forge_version(std::string_view game_version) {
  auto document = get_json(settings::endpoint_address(base::endpoints::kForgeFiles) +
                           "/net/minecraftforge/forge/promotions_slim.json");
  if (!document) return std::unexpected(std::move(document.error()));
  const auto promos = document->is_object() ? document->find("promos") : document->end();
  if (!document->is_object() || promos == document->end() || !promos->is_object())
    return std::unexpected(GameServerError::make(Kind::Config, "Invalid Forge promotions"));
  // A recommended entry decides even when it is no text.
  auto chosen = promos->find(fmt::format("{}-recommended", game_version));
  if (chosen == promos->end()) chosen = promos->find(fmt::format("{}-latest", game_version));
  if (chosen == promos->end() || !chosen->is_string()) return std::nullopt;
  return chosen->get<std::string>();
}

ServerResult<std::optional<std::string>> find_neoforge_version(std::string_view game_version) {
  auto document = get_json(settings::endpoint_address(base::endpoints::kNeoForgeMaven) +
                           std::string(game::kNeoForgeReleasesPath));
  if (!document) return std::unexpected(std::move(document.error()));
  const auto versions = document->is_object() ? document->find("versions") : document->end();
  if (!document->is_object() || versions == document->end() || !versions->is_array())
    return std::unexpected(GameServerError::make(Kind::Config, "Invalid NeoForge versions"));
  const auto prefix = game::neoforge_version_prefix(game_version);
  if (!prefix) return std::nullopt;
  std::vector<std::string> texts;
  for (const auto& entry : *versions) {
    if (entry.is_string()) texts.push_back(entry.get<std::string>());
  }
  std::optional<std::string> highest;
  // Of versions that read the same, the one listed later wins.
  for (std::string& version : game::filter_neoforge_versions(std::move(texts), *prefix)) {
    if (!highest || game::compare_dotted_versions(version, *highest) >= 0) highest = std::move(version);
  }
  return highest;
}

ServerResult<std::optional<std::string>> find_loader_version(ServerLoaderType loader,
                                                             std::string_view game_version) {
  switch (loader) {
    case ServerLoaderType::Fabric: return find_fabric_loader_version(game_version);
    case ServerLoaderType::Quilt: return find_quilt_loader_version(game_version);
    case ServerLoaderType::Forge: return find_forge_version(game_version);
    case ServerLoaderType::NeoForge: return find_neoforge_version(game_version);
    case ServerLoaderType::Vanilla: break;
  }
  return std::nullopt;
}

ServerResult<ServerInstallResult> install_server(const fs::path& server_dir, std::string_view game_version,
                                                 ServerLoaderType loader,
                                                 const std::optional<std::string>& loader_version,
                                                 const fs::path& java) {
  // Both versions name files and folders of the installation; the loader's
  // may come from the network. An empty one adds nothing to a name.
  auto refused = [](base::Status named) {
    return std::unexpected(GameServerError::make(Kind::Config, std::move(named.error().text)));
  };
  if (auto named = base::validate_version_id(game_version); !named) return refused(std::move(named));
  std::error_code ec;
  fs::create_directories(server_dir, ec);
  if (ec) return std::unexpected(GameServerError::io(ec));
  if (loader == ServerLoaderType::Vanilla) return install_vanilla_server(server_dir, game_version);
  std::string version;
  if (loader_version) {
    version = *loader_version;
  } else {
    auto found = find_loader_version(loader, game_version);
    if (!found) return std::unexpected(std::move(found.error()));
    if (!*found) return std::unexpected(no_loader_found(loader, game_version));
    version = std::move(**found);
  }
  if (!version.empty()) {
    if (auto named = base::validate_loader_version(version); !named) return refused(std::move(named));
  }
  switch (loader) {
    case ServerLoaderType::Fabric: return install_fabric_server(server_dir, game_version, version, java);
    case ServerLoaderType::Quilt: return install_quilt_server(server_dir, game_version, version, java);
    case ServerLoaderType::Forge: return install_forge_server(server_dir, game_version, version, java);
    case ServerLoaderType::NeoForge: return install_neoforge_server(server_dir, game_version, version, java);
    case ServerLoaderType::Vanilla: break;
  }
  return install_vanilla_server(server_dir, game_version);
}

}  // namespace corvane::server
