// SPDX-License-Identifier: MIT
// Which mod owns a stack frame, and the version written after a marker.
#include <algorithm>
#include <array>

#include "corvane/base/utils.hpp"
#include "corvane/logs/analysis.hpp"
#include "lib/known_packages.hpp"

namespace corvane::logs {

namespace {

// Code of Java, common libraries, frameworks and the loaders' own machinery:
// never a mod.
constexpr std::array<std::string_view, 43> kExcludedRoots{
    "java.",
    "javax.",
    "sun.",
    "com.sun.",
    "jdk.",
    "org.jetbrains.",
    "kotlin.",
    "kotlinx.",
    "org.apache.",
    "org.slf4j.",
    "org.log4j.",
    "com.google.",
    "io.netty.",
    "com.fasterxml.",
    "org.objectweb.",
    "org.lwjgl.",
    "it.unimi.dsi.",
    "org.spongepowered.asm.",
    "org.spongepowered.mixin.",
    "com.twelvemonkeys.",
    "org.jctools.",
    "org.joml.",
    "com.luciad.",
    "com.electronwill.",
    "com.tterrag.registrate.",
    "software.bernie.geckolib.",
    "team.lodestar.lodestone.",
    "net.mehvahdjukaar.moonlight.",
    "com.github.benmanes.",
    "dev.architectury.",
    "cpw.mods.",
    "fml.",
    "net.minecraftforge.fml.",
    "net.minecraftforge.eventbus.",
    "net.minecraftforge.common.",
    "net.minecraftforge.client.",
    "net.minecraftforge.server.",
    "net.neoforged.fml.",
    "net.neoforged.neoforge.",
    "net.neoforged.bus.",
    "net.fabricmc.loader.",
    "net.fabricmc.api.",
    "org.quiltmc.loader.",
};

// Package segments of shared code rather than mod names; the last seven are
// the author segments under which people publish their shared libraries.
constexpr std::array<std::string_view, 55> kStopWords{
    "fml",       "eventbus",   "modlauncher",  "bootstraplauncher",
    "forge",     "neoforge",   "neoforged",    "minecraftforge",
    "fabric",    "fabricmc",   "quilt",        "quiltmc",
    "mixin",     "asm",        "sponge",       "spongepowered",
    "common",    "client",     "server",       "api",
    "core",      "loader",     "bootstrap",    "launch",
    "launcher",  "util",       "utils",        "helper",
    "helpers",   "lib",        "library",      "registrate",
    "gson",      "guava",      "netty",        "lwjgl",
    "apache",    "slf4j",      "log4j",        "twelvemonkeys",
    "geckolib",  "lodestone",  "moonlight",    "architectury",
    "caffeine",  "jctools",    "objectweb",    "caffeinemc",
    "shedaniel", "jozufozu",   "tterrag",      "blay09",
    "darkhax",   "jellysquid", "mehvahdjukaar"};

std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

bool prefix_matches(const std::vector<std::string_view>& segments, std::string_view prefix) {
  const auto wanted = split_dots(prefix);
  if (segments.size() < wanted.size()) return false;
  return std::equal(wanted.begin(), wanted.end(), segments.begin());
}

}  // namespace

std::optional<std::string> mod_id_from_frame(std::string_view frame) {
  const auto segments = split_dots(frame);
  for (std::string_view root : kExcludedRoots) {
    if (frame.starts_with(root)) return std::nullopt;
  }
  for (const auto& row : known_packages()) {
    if (prefix_matches(segments, row.prefix)) {
      if (row.owner.starts_with("__")) return std::nullopt;
      return std::string(row.owner);
    }
  }
  if (segments.size() < 3) return std::nullopt;
  const std::string_view first = segments[0];
  const bool org_style = first == "io" || first == "com" || first == "org" || first == "net";
  const std::string_view candidate = org_style ? segments[2] : segments[1];
  const std::string lowered = base::to_lower_unicode(candidate);
  if (std::find(kStopWords.begin(), kStopWords.end(), lowered) != kStopWords.end()) return std::nullopt;
  if (candidate.size() <= 2 || candidate.starts_with("mojang") || candidate.starts_with("minecraft")) {
    return std::nullopt;
  }
  const bool plain = std::all_of(candidate.begin(), candidate.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
  if (!plain) return std::nullopt;
  return lowered;
}

std::optional<std::string> version_after_markers(std::string_view text,
                                                 const std::vector<std::string_view>& markers) {
  for (std::string_view marker : markers) {
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos) continue;
    const std::string_view rest = base::trim_unicode(text.substr(at + marker.size()));
    std::size_t len = 0;
    while (len < rest.size() && ((rest[len] >= '0' && rest[len] <= '9') || rest[len] == '.' ||
                                 rest[len] == '-' || rest[len] == '_')) {
      ++len;
    }
    std::string_view run = rest.substr(0, len);
    if (run.empty() || run.find('.') == std::string_view::npos) continue;
    while (!run.empty() && (run.front() == '-' || run.front() == '_')) run.remove_prefix(1);
    while (!run.empty() && (run.back() == '-' || run.back() == '_')) run.remove_suffix(1);
    return std::string(run);
  }
  return std::nullopt;
}

}  // namespace corvane::logs
