// SPDX-License-Identifier: MIT
// Base addresses of the external services. Each is a single-key setting whose
// default is the public service, so a test (or a user behind a mirror) points a
// service elsewhere by writing the setting. Features read an address through
// `read_endpoint` with the settings reader they have at hand; this library
// itself knows nothing of the settings store.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::base::endpoints {

// The game's metadata service; the version manifest path is appended.
inline constexpr std::string_view kGameMeta = "endpoint_game_meta";
// The game's resource host for asset objects; ends in "/".
inline constexpr std::string_view kGameResources = "endpoint_game_resources";
// The game's library host.
inline constexpr std::string_view kGameLibraries = "endpoint_game_libraries";
// The game maker's launcher file server.
inline constexpr std::string_view kGameLauncherFiles = "endpoint_game_launcher_files";
// The Adoptium API, including its "/v3" segment.
inline constexpr std::string_view kAdoptiumApi = "endpoint_adoptium_api";
// The code host's web site, where error reports become issues.
inline constexpr std::string_view kCodeHost = "endpoint_code_host";
// The game's data host (client and server jars, runtime files).
inline constexpr std::string_view kGameData = "endpoint_game_data";
// The Forge loader's Maven repository and its file server.
inline constexpr std::string_view kForgeMaven = "endpoint_forge_maven";
inline constexpr std::string_view kForgeFiles = "endpoint_forge_files";
// The NeoForge loader's Maven repository.
inline constexpr std::string_view kNeoForgeMaven = "endpoint_neoforge_maven";
// The Fabric and Quilt metadata services, each including its API version path
// ("/v2", "/v3").
inline constexpr std::string_view kFabricMeta = "endpoint_fabric_meta";
inline constexpr std::string_view kQuiltMeta = "endpoint_quilt_meta";
// The Fabric and Quilt Maven repositories (the Quilt one with its release path).
inline constexpr std::string_view kFabricMaven = "endpoint_fabric_maven";
inline constexpr std::string_view kQuiltMaven = "endpoint_quilt_maven";
// Maven Central under its two host names, each with its "/maven2" path. Off
// (empty) unless configured.
inline constexpr std::string_view kMavenCentral = "endpoint_maven_central";
inline constexpr std::string_view kMavenCentralAlt = "endpoint_maven_central_alt";
// The Maven mirror that serves all the repositories above under one base.
inline constexpr std::string_view kMavenMirror = "endpoint_maven_mirror";
// Download mirrors of the game, loader and runtime files.
inline constexpr std::string_view kMirrorBmclapi = "endpoint_mirror_bmclapi";
inline constexpr std::string_view kMirrorTuna = "endpoint_mirror_tuna";
inline constexpr std::string_view kMirrorCreeperhost = "endpoint_mirror_creeperhost";
// The Modrinth catalogue's API, including its "/v2" segment.
inline constexpr std::string_view kModrinthApi = "endpoint_modrinth_api";
// The CurseForge catalogue's API, including its "/v1" segment, and its file
// CDN's root (ending in "/").
inline constexpr std::string_view kCurseForgeApi = "endpoint_curseforge_api";
inline constexpr std::string_view kCurseForgeCdn = "endpoint_curseforge_cdn";
// The CurseForge web site, where a mod's own page is.
inline constexpr std::string_view kCurseForgeSite = "endpoint_curseforge_site";
// Web pages that crash analyses link to: the game's wiki, the CraftTweaker
// documentation, the Modrinth catalogue's web site, the Fabric wiki, the KubeJS
// site and the Mekanism wiki.
inline constexpr std::string_view kGameWiki = "endpoint_game_wiki";
inline constexpr std::string_view kCraftTweakerDocs = "endpoint_crafttweaker_docs";
inline constexpr std::string_view kModrinthSite = "endpoint_modrinth_site";
// The Fabric documentation (wiki), the KubeJS site, the Mekanism wiki, NeoForge,
// the Spark profiler, the AE2 guide, Botania and Sinytra.
inline constexpr std::string_view kFabricWiki = "endpoint_fabric_wiki";
inline constexpr std::string_view kKubeJsSite = "endpoint_kubejs_site";
inline constexpr std::string_view kMekanismWiki = "endpoint_mekanism_wiki";
inline constexpr std::string_view kNeoForgeSite = "endpoint_neoforge_site";
inline constexpr std::string_view kSparkSite = "endpoint_spark_site";
inline constexpr std::string_view kAe2Guide = "endpoint_ae2_guide";
inline constexpr std::string_view kBotaniaSite = "endpoint_botania_site";
inline constexpr std::string_view kSinytraSite = "endpoint_sinytra_site";
// The game maker's public player lookup (player names to account UUIDs).
inline constexpr std::string_view kPlayerLookup = "endpoint_player_lookup";
// The Microsoft identity platform's login service (OAuth token endpoint).
inline constexpr std::string_view kMsLogin = "endpoint_ms_login";
// Xbox Live user authentication and XSTS authorisation.
inline constexpr std::string_view kXboxUserAuth = "endpoint_xbox_user_auth";
inline constexpr std::string_view kXsts = "endpoint_xsts";
// The game's services: the login with an Xbox token, and the game profile.
inline constexpr std::string_view kGameServices = "endpoint_game_services";
inline constexpr std::string_view kGameProfile = "endpoint_game_profile";
// The Ely.by authentication server used when `ely_by_server_url` is not set.
inline constexpr std::string_view kElyByAuth = "endpoint_elyby_auth";
// The code host's API (release listings).
inline constexpr std::string_view kCodeHostApi = "endpoint_code_host_api";

struct Endpoint {
  std::string_view key;
  std::string_view default_address;
};

inline constexpr std::array kEndpoints{
    Endpoint{kGameMeta, "https://piston-meta.mojang.com"},
    Endpoint{kGameResources, "https://resources.download.minecraft.net/"},
    Endpoint{kGameLibraries, "https://libraries.minecraft.net/"},
    Endpoint{kGameLauncherFiles, "https://launcher.mojang.com"},
    Endpoint{kAdoptiumApi, "https://api.adoptium.net/v3"},
    Endpoint{kCodeHost, "https://github.com"},
    Endpoint{kGameData, "https://piston-data.mojang.com"},
    Endpoint{kForgeMaven, "https://maven.minecraftforge.net"},
    Endpoint{kForgeFiles, "https://files.minecraftforge.net"},
    Endpoint{kNeoForgeMaven, "https://maven.neoforged.net"},
    Endpoint{kFabricMeta, "https://meta.fabricmc.net/v2"},
    Endpoint{kQuiltMeta, "https://meta.quiltmc.org/v3"},
    Endpoint{kFabricMaven, "https://maven.fabricmc.net"},
    Endpoint{kQuiltMaven, "https://maven.quiltmc.org/repository/release"},
    Endpoint{kMavenCentral, ""},
    Endpoint{kMavenCentralAlt, ""},
    Endpoint{kMavenMirror, "https://bmclapi2.bangbang93.com/maven"},
    Endpoint{kMirrorBmclapi, "https://bmclapi2.bangbang93.com"},
    Endpoint{kMirrorTuna, "https://mirrors.tuna.tsinghua.edu.cn"},
    Endpoint{kMirrorCreeperhost, "https://maven.creeperhost.net"},
    Endpoint{kModrinthApi, "https://api.modrinth.com/v2"},
    Endpoint{kCurseForgeApi, "https://api.curseforge.com/v1"},
    Endpoint{kCurseForgeCdn, "https://edge.forgecdn.net/"},
    Endpoint{kCurseForgeSite, "https://www.curseforge.com"},
    Endpoint{kGameWiki, "https://minecraft.wiki"},
    Endpoint{kCraftTweakerDocs, "https://docs.blamejared.com"},
    Endpoint{kModrinthSite, "https://modrinth.com"},
    Endpoint{kFabricWiki, "https://fabricmc.net"},
    Endpoint{kKubeJsSite, "https://kubejs.com"},
    Endpoint{kMekanismWiki, "https://wiki.aidancbrady.com"},
    Endpoint{kNeoForgeSite, "https://neoforged.net"},
    Endpoint{kSparkSite, "https://spark.lucko.me"},
    Endpoint{kAe2Guide, "https://guide.appliedenergistics.org"},
    Endpoint{kBotaniaSite, "https://botaniamod.net"},
    Endpoint{kSinytraSite, "https://sinytra.org"},
    Endpoint{kPlayerLookup, "https://api.mojang.com"},
    Endpoint{kMsLogin, "https://login.microsoftonline.com"},
    Endpoint{kXboxUserAuth, "https://user.auth.xboxlive.com"},
    Endpoint{kXsts, "https://xsts.auth.xboxlive.com"},
    Endpoint{kGameServices, "https://api.minecraftservices.com"},
    Endpoint{kGameProfile, "https://api.minecraftservices.com"},
    Endpoint{kElyByAuth, "https://authserver.ely.by"},
    Endpoint{kCodeHostApi, "https://api.github.com"},
};

// The public address of a key; none for a key that is not an endpoint.
std::optional<std::string_view> default_endpoint(std::string_view key);

// The stored value of a setting; none when the key has no row (or the store
// could not be read, which the caller decides to treat the same way).
using SettingReader = std::function<std::optional<std::string>(std::string_view key)>;

// The stored address of the key when there is one (even an empty one, which
// switches an optional service off), else its default; empty for a key that is
// not an endpoint and has no stored value.
std::string read_endpoint(std::string_view key, const SettingReader& reader);

}  // namespace corvane::base::endpoints
