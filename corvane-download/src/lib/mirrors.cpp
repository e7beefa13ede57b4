// SPDX-License-Identifier: MIT
#include "corvane/download/mirrors.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace corvane::download {

namespace {

struct Fragment {
  std::string_view text;
  ResourceType type;
};

// Registered domains, so that every subdomain matches; the first hit decides.
constexpr std::array kTypeFragments{
    Fragment{"mojang.com", ResourceType::Mojang},        Fragment{"minecraft.net", ResourceType::Mojang},
    Fragment{"minecraftforge.net", ResourceType::Forge}, Fragment{"fabricmc.net", ResourceType::Fabric},
    Fragment{"neoforged.net", ResourceType::NeoForge},   Fragment{"quiltmc.org", ResourceType::Quilt},
    Fragment{"adoptium.net", ResourceType::Java},        Fragment{"adoptopenjdk.net", ResourceType::Java},
    Fragment{"modrinth.com", ResourceType::Modrinth},    Fragment{"curseforge.com", ResourceType::CurseForge},
    Fragment{"forgecdn.net", ResourceType::CurseForge},
};

struct Label {
  std::string_view text;
  std::string_view label;
};

constexpr std::array kLabels{
    Label{"modrinth.com", "modrinth"},   Label{"curseforge.com", "curseforge"},
    Label{"forgecdn.net", "curseforge"}, Label{"minecraftforge.net", "forge"},
    Label{"fabricmc.net", "fabric"},     Label{"quiltmc.org", "quilt"},
    Label{"neoforged.net", "neoforge"},  Label{"mojang.com", "minecraft"},
    Label{"minecraft.net", "minecraft"},
};

constexpr std::array kTypeNames{"Mojang", "Forge",    "Fabric",     "NeoForge", "Quilt",
                                "Java",   "Modrinth", "CurseForge", "Direct"};

std::string replace_all(std::string_view text, std::string_view pattern, std::string_view replacement) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = text.find(pattern, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(replacement);
    pos = hit + pattern.size();
  }
  out.append(text.substr(pos));
  return out;
}

struct HostStats {
  std::uint64_t speed_sum = 0;
  std::uint32_t successes = 0;
  std::uint32_t failures = 0;
};

struct HostStatistics {
  std::mutex mutex;
  std::unordered_map<std::string, HostStats> hosts;
};

HostStatistics& host_statistics() {
  static HostStatistics stats;
  return stats;
}

double score_of(const std::unordered_map<std::string, HostStats>& hosts, std::string_view url) {
  auto it = hosts.find(host_of_url(url));
  if (it == hosts.end()) return 0.5;
  const HostStats& s = it->second;
  std::uint64_t seen = std::uint64_t{s.successes} + s.failures;
  if (seen == 0) return 0.5;
  double rate = static_cast<double>(s.successes) / static_cast<double>(seen);
  std::uint64_t average = s.successes == 0 ? 0 : s.speed_sum / s.successes;
  double throughput = std::min(static_cast<double>(average) / 1'000'000.0, 10.0) / 10.0;
  return 0.7 * rate + 0.3 * throughput;
}

}  // namespace

std::string_view resource_type_name(ResourceType type) { return kTypeNames[static_cast<std::size_t>(type)]; }

std::optional<ResourceType> resource_type_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
    if (name == kTypeNames[i]) return static_cast<ResourceType>(i);
  }
  return std::nullopt;
}

ResourceType resource_type_from_url(std::string_view url) {
  for (const auto& f : kTypeFragments) {
    if (url.find(f.text) != std::string_view::npos) return f.type;
  }
  return ResourceType::Direct;
}

std::optional<std::string> download_source_label(std::string_view url) {
  for (const auto& l : kLabels) {
    if (url.find(l.text) != std::string_view::npos) return std::string(l.label);
  }
  return std::nullopt;
}

void MirrorTable::add(ResourceType kind, MirrorEntry entry) { entries_[kind].push_back(std::move(entry)); }

void MirrorTable::set_enabled(ResourceType kind, std::string_view name, bool enabled) {
  auto it = entries_.find(kind);
  if (it == entries_.end()) return;
  for (auto& e : it->second) {
    if (e.info.name == name) e.info.enabled = enabled;
  }
}

std::vector<MirrorInfo> MirrorTable::mirrors_of(ResourceType kind) const {
  std::vector<MirrorInfo> out;
  if (auto it = entries_.find(kind); it != entries_.end()) {
    for (const auto& e : it->second) out.push_back(e.info);
  }
  return out;
}

std::vector<std::string> MirrorTable::candidate_urls(std::string_view url) const {
  auto it = entries_.find(resource_type_from_url(url));
  if (it == entries_.end()) return {std::string(url)};
  std::vector<std::pair<std::uint32_t, std::string>> collected;
  for (const auto& e : it->second) {
    if (!e.info.enabled || url.find(e.pattern) == std::string_view::npos) continue;
    collected.emplace_back(e.info.priority, replace_all(url, e.pattern, e.replacement));
  }
  if (collected.empty()) return {std::string(url)};
  std::stable_sort(collected.begin(), collected.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& [priority, rewritten] : collected) {
    if (std::find(out.begin(), out.end(), rewritten) == out.end()) out.push_back(std::move(rewritten));
  }
  return out;
}

std::vector<std::string> MirrorTable::java_runtime_urls(std::string_view url, std::uint32_t major,
                                                        std::string_view arch, std::string_view os,
                                                        std::string_view file) const {
  auto mirror = [&](std::string_view host, std::string_view segment) {
    return "https://" + std::string(host) + std::string(segment) + "/" + std::to_string(major) + "/jdk/" +
           std::string(arch) + "/" + std::string(os) + "/" + std::string(file);
  };
  return {std::string(url), mirror(tuna_host_, "/Adoptium"), mirror(bmclapi_host_, "/adoptium")};
}

MirrorTable default_mirror_table(const MirrorHosts& h) {
  MirrorTable table(h.tuna, h.bmclapi);
  auto add = [&](ResourceType kind, const std::string& pattern, const std::string& replacement,
                 std::string base_url, std::string name, std::uint32_t priority) {
    table.add(kind, MirrorEntry{pattern, replacement,
                                MirrorInfo{"https://" + base_url, std::move(name), priority, true}});
  };
  auto same = [&](ResourceType kind, const std::string& host, std::string name) {
    add(kind, host, host, host, std::move(name), 0);
  };
  const std::string bmcl_assets = h.bmclapi + "/assets";
  const std::string bmcl_maven = h.bmclapi + "/maven";
  same(ResourceType::Mojang, h.game_data, "Mojang (Original)");
  same(ResourceType::Mojang, h.game_meta, "Mojang Meta (Original)");
  same(ResourceType::Mojang, h.launcher, "Mojang Launcher (Original)");
  same(ResourceType::Mojang, h.libraries, "Minecraft Libraries (Original)");
  same(ResourceType::Mojang, h.resources, "Minecraft Resources (Original)");
  add(ResourceType::Mojang, h.game_data, bmcl_assets, bmcl_assets, "BMCLAPI (China) — Assets", 10);
  add(ResourceType::Mojang, h.game_meta, h.bmclapi, h.bmclapi, "BMCLAPI (China) — Version Manifest", 10);
  add(ResourceType::Mojang, h.launcher, h.bmclapi, h.bmclapi, "BMCLAPI (China) — Launcher", 10);
  add(ResourceType::Mojang, h.libraries, bmcl_maven, bmcl_maven, "BMCLAPI (China) — Libraries", 10);
  add(ResourceType::Mojang, h.resources, bmcl_assets, bmcl_assets, "BMCLAPI (China) — Resources", 10);

  same(ResourceType::Forge, h.forge_maven, "Forge Maven (Original)");
  same(ResourceType::Forge, h.forge_files, "Forge Files (Original)");
  add(ResourceType::Forge, h.forge_maven, bmcl_maven, bmcl_maven, "BMCLAPI Forge Mirror — Maven", 10);
  add(ResourceType::Forge, h.forge_files, bmcl_maven, bmcl_maven, "BMCLAPI Forge Mirror — Files", 10);

  same(ResourceType::Java, h.adoptium_api, "Adoptium (Original)");
  add(ResourceType::Java, h.adoptium_api, h.tuna + "/Adoptium", h.tuna + "/Adoptium", "TUNA Adoptium Mirror",
      5);
  add(ResourceType::Java, h.adoptium_api, h.bmclapi + "/adoptium", h.bmclapi + "/adoptium",
      "BMCLAPI Adoptium Mirror", 10);

  const std::string neo_releases = h.neoforge_maven + "/releases";
  add(ResourceType::NeoForge, neo_releases, neo_releases, h.neoforge_maven, "NeoForge Maven (Original)", 0);
  add(ResourceType::NeoForge, neo_releases, h.creeperhost_maven, h.creeperhost_maven,
      "CreeperHost NeoForge Mirror", 5);
  add(ResourceType::NeoForge, neo_releases, bmcl_maven, h.bmclapi, "BMCLAPI NeoForge Mirror", 10);
  return table;
}

std::vector<DisabledMirror> migrate_disabled_mirrors(const std::vector<DisabledMirror>& pairs) {
  static const std::vector<std::string> kBmclapiGroup{
      "BMCLAPI (China) — Assets", "BMCLAPI (China) — Version Manifest", "BMCLAPI (China) — Launcher",
      "BMCLAPI (China) — Libraries", "BMCLAPI (China) — Resources"};
  static const std::vector<std::string> kForgeGroup{"BMCLAPI Forge Mirror — Maven",
                                                    "BMCLAPI Forge Mirror — Files"};
  std::vector<DisabledMirror> out;
  auto append = [&](ResourceType kind, const std::string& name) {
    DisabledMirror pair{kind, name};
    if (std::find(out.begin(), out.end(), pair) == out.end()) out.push_back(std::move(pair));
  };
  for (const auto& [kind, name] : pairs) {
    if (name == "BMCLAPI (China)") {
      for (const auto& n : kBmclapiGroup) append(kind, n);
    } else if (name == "BMCLAPI Forge Mirror") {
      for (const auto& n : kForgeGroup) append(kind, n);
    } else {
      append(kind, name);
    }
  }
  return out;
}

std::string host_of_url(std::string_view url) {
  std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return "unknown";
  std::string_view rest = url.substr(scheme + 3);
  if (std::size_t again = rest.find("://"); again != std::string_view::npos) rest = rest.substr(0, again);
  return std::string(rest.substr(0, rest.find('/')));
}

void record_host_result(std::string_view url, bool success, std::uint64_t bytes_per_second) {
  auto& stats = host_statistics();
  std::lock_guard lock(stats.mutex);
  HostStats& s = stats.hosts[host_of_url(url)];
  if (success) {
    ++s.successes;
    s.speed_sum = s.speed_sum > std::numeric_limits<std::uint64_t>::max() - bytes_per_second
                      ? std::numeric_limits<std::uint64_t>::max()
                      : s.speed_sum + bytes_per_second;
  } else {
    ++s.failures;
  }
}

void sort_urls_by_host_score(std::vector<std::string>& urls) {
  if (urls.size() < 2) return;
  auto& stats = host_statistics();
  std::lock_guard lock(stats.mutex);
  std::uint64_t total = 0;
  for (const auto& [host, s] : stats.hosts) total += std::uint64_t{s.successes} + s.failures;
  if (total < 3) return;
  std::stable_sort(urls.begin(), urls.end(), [&](const std::string& a, const std::string& b) {
    return score_of(stats.hosts, a) > score_of(stats.hosts, b);
  });
}

void clear_host_statistics() {
  auto& stats = host_statistics();
  std::lock_guard lock(stats.mutex);
  stats.hosts.clear();
}

}  // namespace corvane::download
