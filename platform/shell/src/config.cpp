// SPDX-License-Identifier: MIT
#include "corvane/platform/shell/config.hpp"

#include <fmt/format.h>

#include <array>
#include <initializer_list>

namespace corvane::platform::shell {
namespace {

// Image hosts the page may show pictures from: catalogue CDNs, code hosts,
// badge and image services that mod descriptions embed. The last three admit
// every subdomain.
constexpr std::array<std::string_view, 47> kImageHosts = {
    "https://cdn.modrinth.com",
    "https://cdn-raw.modrinth.com",
    "https://media.forgecdn.net",
    "https://www.gravatar.com",
    "https://i.imgur.com",
    "https://imgur.com",
    "https://raw.githubusercontent.com",
    "https://github.com",
    "https://user-images.githubusercontent.com",
    "https://private-user-images.githubusercontent.com",
    "https://avatars.githubusercontent.com",
    "https://img.shields.io",
    "https://cdn.jsdelivr.net",
    "https://i.ibb.co",
    "https://gitlab.com",
    "https://cf.way2muchnoise.eu",
    "https://i.ytimg.com",
    "https://launchercontent.mojang.com",
    "https://yt3.ggpht.com",
    "https://cdn.discordapp.com",
    "https://media.discordapp.net",
    "https://discordapp.com",
    "https://discord.com",
    "https://i.postimg.cc",
    "https://puu.sh",
    "https://shields.io",
    "https://badges.crowdin.net",
    "https://images.weserv.nl",
    "https://wsrv.nl",
    "https://camo.githubusercontent.com",
    "https://gist.githubusercontent.com",
    "https://cdn.feed-the-beast.com",
    "https://storage.ko-fi.com",
    "https://cdn.ko-fi.com",
    "https://ko-fi.com",
    "https://c10.patreonusercontent.com",
    "https://res.cloudinary.com",
    "https://www.dropbox.com",
    "https://dl.dropboxusercontent.com",
    "https://drive.google.com",
    "https://www.planetminecraft.com",
    "https://static.planetminecraft.com",
    "https://cdn-icons-png.flaticon.com",
    "https://launcher-assets.lunarclientcdn.com",
    "https://*.forgecdn.net",
    "https://*.github.io",
    "https://*.giphy.com",
};

// Services the page talks to directly.
constexpr std::array<std::string_view, 17> kServiceHosts = {
    "https://api.modrinth.com",         "https://api.curseforge.com",
    "https://launchermeta.mojang.com",  "https://launchercontent.mojang.com",
    "https://piston-meta.mojang.com",   "https://resources.download.minecraft.net",
    "https://libraries.minecraft.net",  "https://files.minecraftforge.net",
    "https://maven.minecraftforge.net", "https://meta.fabricmc.net",
    "https://maven.fabricmc.net",       "https://fabricmc.net",
    "https://meta.quiltmc.org",         "https://maven.quiltmc.org",
    "https://maven.neoforged.net",      "https://neoforged.net",
    "https://api.github.com",
};

constexpr std::string_view kVideoFrameHost = "https://www.youtube-nocookie.com";

void append_directive(std::string& out, std::string_view name, std::initializer_list<std::string_view> fixed,
                      std::span<const std::string_view> hosts = {}) {
  if (!out.empty()) out += ' ';
  out += name;
  for (auto s : fixed) fmt::format_to(std::back_inserter(out), " {}", s);
  for (auto s : hosts) fmt::format_to(std::back_inserter(out), " {}", s);
  out += ';';
}

void add_sources(std::string& policy, std::string_view directive, std::span<const CspHashSource> sources,
                 CspHashSource::Kind kind) {
  const std::string head = fmt::format("{} ", directive);
  std::size_t at = policy.starts_with(head) ? 0 : policy.find(" " + head);
  if (at == std::string::npos) return;
  const std::size_t end = policy.find(';', at + 1);
  if (end == std::string::npos) return;
  std::string added;
  for (const auto& s : sources) {
    if (s.kind == kind) fmt::format_to(std::back_inserter(added), " {}", s.source);
  }
  policy.insert(end, added);
}

}  // namespace

std::string content_security_policy() {
  std::string p;
  append_directive(p, "default-src", {"'self'"});
  append_directive(p, "script-src", {"'self'", "'wasm-unsafe-eval'"});
  append_directive(p, "style-src", {"'self'", "'unsafe-inline'"});
  append_directive(p, "img-src", {"'self'", "data:", "asset:", "http://asset.localhost"}, kImageHosts);
  append_directive(p, "connect-src", {"'self'", "ipc:", "http://ipc.localhost"}, kServiceHosts);
  append_directive(p, "font-src", {"'self'", "data:"});
  append_directive(p, "worker-src", {"'self'", "blob:"});
  append_directive(p, "frame-src", {kVideoFrameHost});
  append_directive(p, "object-src", {"'none'"});
  append_directive(p, "base-uri", {"'self'"});
  append_directive(p, "frame-ancestors", {"'none'"});
  append_directive(p, "form-action", {"'self'"});
  return p;
}

std::string policy_with_hash_sources(std::string_view policy, std::span<const CspHashSource> sources) {
  std::string out(policy);
  add_sources(out, "script-src", sources, CspHashSource::Kind::Script);
  add_sources(out, "style-src", sources, CspHashSource::Kind::Style);
  return out;
}

}  // namespace corvane::platform::shell
