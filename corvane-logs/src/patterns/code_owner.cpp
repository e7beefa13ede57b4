// SPDX-License-Identifier: MIT
// Whose code a Java class or package name belongs to, from the name alone:
// the table of known packages first (names compared without regard to ASCII
// case), then a few text heuristics.
#include <array>

#include "build.hpp"
#include "corvane/base/utils.hpp"
#include "lib/known_packages.hpp"

namespace corvane::logs {

namespace {

// Java itself and common libraries; compared byte for byte at the start of the name.
constexpr std::array<std::string_view, 29> kLibraryRoots{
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
    "com.electronwill.",
    "org.objectweb.",
    "org.lwjgl.",
    "it.unimi.dsi.",
    "org.spongepowered.asm.",
    "org.spongepowered.mixin.",
    "com.twelvemonkeys.",
    "org.jctools.",
    "com.github.benmanes.",
    "com.luciad.",
    "com.fasterxml.",
    "software.bernie.",
    "team.lodestar.lodestone.",
    "com.illusivesoulworks.",
    "cpw.mods.",
    "fml.",
};

// Package words that name a role, never a mod.
constexpr std::array<std::string_view, 51> kGenericWords{
    "common",     "api",          "core",   "client",   "server",   "mixin",      "compat",   "integration",
    "data",       "items",        "blocks", "entities", "util",     "utils",      "helper",   "helpers",
    "registry",   "network",      "config", "init",     "event",    "events",     "handler",  "handlers",
    "impl",       "internal",     "base",   "lib",      "library",  "foundation", "content",  "platform",
    "render",     "rendering",    "model",  "models",   "gui",      "screen",     "screens",  "menu",
    "capability", "capabilities", "asm",    "mixins",   "accessor", "accessors",  "wrappers", "wrapper",
    "loader",     "bootstrap",    "setup",
};

constexpr std::array<std::string_view, 7> kNeverModWords{"team",   "mods",     "forge",    "quilt",
                                                         "fabric", "neoforge", "minecraft"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

std::vector<std::string_view> segments_of(std::string_view name) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.', start)) {
    out.push_back(name.substr(start, dot - start));
    start = dot + 1;
  }
  out.push_back(name.substr(start));
  return out;
}

bool fits(const std::vector<std::string_view>& segments, std::string_view prefix) {
  const auto wanted = segments_of(prefix);
  if (segments.size() < wanted.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (!base::equals_ignore_ascii_case(segments[i], wanted[i])) return false;
  }
  return true;
}

CodeOwner from_table_owner(std::string_view owner) {
  if (owner == "__minecraft__") return {CodeOwner::Kind::Minecraft, {}};
  constexpr std::string_view kLoader = "__loader_";
  if (owner.starts_with(kLoader) && owner.ends_with("__") && owner.size() > kLoader.size() + 2) {
    return {CodeOwner::Kind::Loader,
            std::string(owner.substr(kLoader.size(), owner.size() - kLoader.size() - 2))};
  }
  return {CodeOwner::Kind::Mod, std::string(owner)};
}

// Upper-case characters of a segment: A-Z and every other character that lower-casing changes.
std::size_t upper_case_count(std::string_view segment) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < segment.size();) {
    std::size_t len = 1;
    while (i + len < segment.size() && (static_cast<unsigned char>(segment[i + len]) & 0xC0) == 0x80) ++len;
    const std::string_view ch = segment.substr(i, len);
    if (base::to_lower_unicode(ch) != ch) ++count;
    i += len;
  }
  return count;
}

}  // namespace

CodeOwner classify_code_owner(std::string_view name) {
  const auto segments = segments_of(name);
  if (segments.size() < 2) return {CodeOwner::Kind::Unknown, {}};
  for (const auto& row : known_packages()) {
    if (fits(segments, row.prefix)) return from_table_owner(row.owner);
  }
  for (std::string_view root : kLibraryRoots) {
    if (name.starts_with(root)) return {CodeOwner::Kind::Library, {}};
  }
  const auto mods = std::find(segments.begin(), segments.end(), "mods");
  if (mods != segments.end() && mods + 1 != segments.end()) {
    std::string next = base::to_lower_unicode(*(mods + 1));
    if (next.size() >= 3 && !one_of(kGenericWords, next)) return {CodeOwner::Kind::Mod, std::move(next)};
  }
  const std::string_view* best = nullptr;
  for (const auto& segment : segments) {
    const std::string lower = base::to_lower_unicode(segment);
    if (one_of(kNeverModWords, lower) || segment.size() < 4 || one_of(kGenericWords, lower) ||
        upper_case_count(segment) > 1) {
      continue;
    }
    if (best == nullptr || segment.size() > best->size()) best = &segment;
  }
  if (best != nullptr) return {CodeOwner::Kind::Mod, base::to_lower_unicode(*best)};
  if (segments.size() >= 4) {
    std::string fourth = base::to_lower_unicode(segments[3]);
    if (!one_of(kGenericWords, fourth) && fourth.size() >= 3)
      return {CodeOwner::Kind::Mod, std::move(fourth)};
  }
  if (segments.size() == 2) return {CodeOwner::Kind::Unknown, {}};
  std::string third = base::to_lower_unicode(segments[2]);
  if (one_of(kGenericWords, third)) return {CodeOwner::Kind::Unknown, {}};
  return {CodeOwner::Kind::Mod, std::move(third)};
}

std::string code_owner_label(std::string_view name) {
  CodeOwner owner = classify_code_owner(name);
  switch (owner.kind) {
    case CodeOwner::Kind::Library: return "__library__";
    case CodeOwner::Kind::Minecraft: return "__minecraft__";
    case CodeOwner::Kind::Loader: return fmt::format("__loader_{}__", owner.name);
    case CodeOwner::Kind::Mod: return std::move(owner.name);
    case CodeOwner::Kind::Unknown: break;
  }
  return "unknown";
}

}  // namespace corvane::logs
