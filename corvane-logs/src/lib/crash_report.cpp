// SPDX-License-Identifier: MIT
// The game's crash report: its particulars, the mod most likely to blame and
// advice for the player.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <set>

#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/logs/analysis.hpp"

namespace corvane::logs {

namespace {

using base::trim_unicode;

// The text between the first and the second colon (or the line's end), trimmed.
std::optional<std::string> colon_value(std::string_view line) {
  const std::size_t first = line.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(first + 1);
  rest = rest.substr(0, rest.find(':'));
  return std::string(trim_unicode(rest));
}

std::string remove_all(std::string_view line, std::string_view what) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = line.find(what, start);
    if (at == std::string_view::npos) {
      out.append(line.substr(start));
      return out;
    }
    out.append(line.substr(start, at - start));
    start = at + what.size();
  }
}

bool contains(std::string_view line, std::string_view what) {
  return line.find(what) != std::string_view::npos;
}

struct LoaderRow {
  std::vector<std::string_view> triggers;
  std::string_view name;
  std::vector<std::string_view> markers;
};

const std::vector<LoaderRow>& loader_rows() {
  static const std::vector<LoaderRow> rows{
      {{"Fabric Loader", "fabricloader"}, "fabric", {"fabricloader", "Fabric Loader"}},
      {{"Forge Mod Loader", "MinecraftForge", "net.minecraftforge"}, "forge", {"forge-", "MinecraftForge"}},
      {{"NeoForge", "neoforge"}, "neoforge", {"neoforge-", "NeoForge"}},
      {{"Quilt Loader", "quilt_loader"}, "quilt", {"quilt_loader", "Quilt Loader"}},
  };
  return rows;
}

const re2::RE2& mod_row_regex() {
  static const re2::RE2 re(R"(^(\S+)[\s\(]+([0-9][^\s\)]+))");
  return re;
}

std::vector<std::string_view> split_at(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::optional<ModInfo> mod_entry(std::string_view t) {
  if (contains(t, "@")) {
    auto pieces = split_at(t, '@');
    if (pieces.size() == 2) {
      return ModInfo{std::string(trim_unicode(pieces[0])), std::string(trim_unicode(pieces[1])),
                     std::nullopt};
    }
  }
  if (t.starts_with('|')) {
    // A table row: cells in order, the first (always empty) as id.
    auto cells = split_at(t, '|');
    ModInfo mod{std::string(cells[0]), cells.size() > 1 ? std::string(trim_unicode(cells[1])) : std::string(),
                std::nullopt};
    if (cells.size() > 2) mod.file = std::string(trim_unicode(cells[2]));
    return mod;
  }
  std::string id, version;
  if (re2::RE2::PartialMatch(t, mod_row_regex(), &id, &version)) return ModInfo{id, version, std::nullopt};
  return std::nullopt;
}

std::vector<std::string> recommendations_for(const CrashInfo& info) {
  const std::string cause = base::to_lower_unicode(info.main_cause);
  const auto& culprit = info.culprit_mod;
  std::vector<std::string> out;
  if (contains(cause, "outofmemory") || contains(cause, "out of memory")) {
    out.emplace_back("Увеличьте выделенную память (RAM) в настройках JVM");
    out.emplace_back("Попробуйте добавить -XX:+UseG1GC в JVM аргументы");
  }
  if (contains(cause, "mixin")) {
    out.emplace_back("Конфликт Mixin - попробуйте удалить недавно добавленные моды");
    if (culprit) out.push_back(fmt::format("Проверьте совместимость мода '{}' с другими модами", *culprit));
  }
  if (contains(cause, "nullpointer")) {
    if (culprit) out.push_back(fmt::format("Обновите мод '{}' до последней версии", *culprit));
    out.emplace_back("Проверьте, что все зависимости модов установлены");
  }
  if (contains(cause, "classnotfound") || contains(cause, "nosuchmethod")) {
    out.emplace_back("Проверьте совместимость версий модов с версией Minecraft");
    out.emplace_back("Возможно, отсутствует зависимость или установлена неправильная версия");
  }
  if (contains(cause, "opengl") || contains(cause, "lwjgl")) {
    out.emplace_back("Обновите драйверы видеокарты");
    out.emplace_back("Попробуйте отключить шейдеры и моды на оптимизацию графики");
  }
  if (culprit &&
      std::none_of(out.begin(), out.end(), [&](const std::string& r) { return contains(r, *culprit); })) {
    out.push_back(
        fmt::format("Мод '{}' вероятно вызвал краш - попробуйте обновить или удалить его", *culprit));
  }
  if (info.loaded_mods.size() > 100) {
    out.push_back(fmt::format("У вас установлено {} модов - попробуйте отключить часть для диагностики",
                              info.loaded_mods.size()));
  }
  if (out.size() > 5) out.resize(5);
  return out;
}

// ---- Culprit selection.

constexpr std::array<std::string_view, 22> kPassOneSkipped{
    // The loaders, the mod launcher with its bootstrap and class loader, mixin,
    // then the game and common libraries: never the culprit themselves.
    "net.minecraftforge.fml.",
    "net.minecraftforge.eventbus.",
    "net.minecraftforge.common.ForgeHooks",
    "net.minecraftforge.client.ForgeHooksClient",
    "net.neoforged.fml.",
    "net.neoforged.bus.",
    "net.fabricmc.loader.",
    "org.quiltmc.loader.",
    "cpw.mods.modlauncher.",
    "cpw.mods.bootstraplauncher.",
    "cpw.mods.cl.",
    "org.spongepowered.asm.",
    "org.spongepowered.mixin.",
    "java.",
    "jdk.",
    "sun.",
    "net.minecraft.",
    "com.mojang.",
    "org.lwjgl.",
    "io.netty.",
    "com.google.",
    "org.apache.",
};

constexpr std::array<std::string_view, 6> kLibraryIds{"cloth",    "placebo",    "flywheel",
                                                      "geckolib", "registrate", "architectury"};
constexpr std::array<std::string_view, 6> kOverlayIds{"voxelmap", "journeymap",  "jei",
                                                      "emi",      "theoneprobe", "jade"};
constexpr std::array<std::string_view, 15> kPassTwoRejected{
    "minecraft", "forge",     "fabric", "quilt",  "fml",    "loader", "modlauncher", "neoforge",
    "eventbus",  "bootstrap", "client", "server", "common", "api",    "lib"};
constexpr std::array<std::string_view, 7> kPassTwoJarWords{"minecraft", "forge-",      "neoforge-", "fabric",
                                                           "fml",       "modlauncher", "eventbus"};

std::optional<std::string> jar_name(std::string_view line) {
  const std::size_t open = line.find('[');
  const std::size_t close = line.find(']');
  // A "]" before the first "[" leaves the line without a bracket note.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  std::string_view bracket = line.substr(open + 1, close - open - 1);
  bracket = bracket.substr(0, bracket.find(':'));
  if (bracket.size() < 4 || !bracket.ends_with(".jar")) return std::nullopt;
  return std::string(bracket);
}

template <std::size_t N>
bool one_of(std::string_view s, const std::array<std::string_view, N>& list) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

std::optional<std::string> select_culprit_mod(const std::vector<std::string>& stack_trace,
                                              const std::vector<ModInfo>& loaded_mods) {
  struct Candidate {
    std::string id;
    int score = 0;
  };
  std::vector<Candidate> candidates;
  std::set<std::string> seen;
  auto in_mod_list = [&](std::string_view id) {
    const std::string lowered = base::to_lower_unicode(id);
    return std::any_of(loaded_mods.begin(), loaded_mods.end(),
                       [&](const ModInfo& m) { return base::to_lower_unicode(m.id) == lowered; });
  };

  for (std::size_t i = 0; i < stack_trace.size(); ++i) {
    const std::string_view line = stack_trace[i];
    if (!contains(line, "at ") || !contains(line, "(")) continue;
    const std::string method(trim_unicode(remove_all(line.substr(0, line.find('(')), "at ")));
    const auto jar = jar_name(line);
    if (std::any_of(kPassOneSkipped.begin(), kPassOneSkipped.end(),
                    [&](std::string_view p) { return method.starts_with(p); })) {
      continue;
    }
    auto id = mod_id_from_frame(method);
    if (!id || !seen.insert(*id).second) continue;
    int score = 100;
    if (jar) {
      score = contains(base::to_lower_unicode(*jar), base::to_lower_unicode(*id)) ? 150 : 120;
    }
    score -= static_cast<int>(std::min<std::size_t>(i, 100));
    if (in_mod_list(*id)) score += 25;
    if (contains(*id, "lib") || contains(*id, "api") || one_of(*id, kLibraryIds)) score -= 40;
    if (contains(*id, "xaero") || contains(*id, "minimap") || contains(*id, "worldmap") ||
        contains(*id, "waila") || contains(*id, "rei") || one_of(*id, kOverlayIds)) {
      score -= 35;
    }
    candidates.push_back({std::move(*id), score});
  }

  for (std::size_t i = 0; i < stack_trace.size(); ++i) {
    const auto jar = jar_name(stack_trace[i]);
    if (!jar) continue;
    std::string_view stem = *jar;
    while (stem.ends_with(".jar")) stem.remove_suffix(4);
    const std::string name = base::to_lower_unicode(stem.substr(0, stem.find_first_of("-_")));
    if (name.size() <= 1 || (name[0] >= '0' && name[0] <= '9') || one_of(name, kPassTwoRejected)) continue;
    if (!seen.insert(name).second) continue;
    const std::string lowered_jar = base::to_lower_unicode(*jar);
    if (std::any_of(kPassTwoJarWords.begin(), kPassTwoJarWords.end(),
                    [&](std::string_view w) { return contains(lowered_jar, w); })) {
      continue;
    }
    const int score = (in_mod_list(name) ? 120 : 90) - static_cast<int>(std::min<std::size_t>(i, 90));
    candidates.push_back({name, score});
  }

  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  if (candidates.empty()) return std::nullopt;
  if (base::log::enabled(base::log::Level::Debug, kLogTarget)) {
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < candidates.size() && i < 5; ++i) {
      shown.push_back(fmt::format("{}(score={})", candidates[i].id, candidates[i].score));
    }
    base::log::debug(kLogTarget, "🔍 Culprit candidates: {}", shown);
  }
  return candidates.front().id;
}

CrashInfo parse_crash_report(std::string_view text) {
  CrashInfo info;
  bool in_mods = false, in_system = false, in_level = false, in_stack = false;
  std::optional<std::string> memory, cpu, gpu, opengl;

  for (std::string_view raw : split_log_lines(text)) {
    const std::string_view trimmed = trim_unicode(raw);
    if (raw.starts_with("Description:")) info.main_cause = trim_unicode(remove_all(raw, "Description:"));
    if (raw.starts_with("Time:")) info.crash_time = std::string(trim_unicode(remove_all(raw, "Time:")));
    if (contains(raw, "Minecraft Version:") || contains(raw, "Minecraft Version ID:")) {
      info.minecraft_version = colon_value(raw);
    }
    if (contains(raw, "Java Version:") || contains(raw, "Java is")) {
      if (contains(raw, ":")) {
        info.java_version = colon_value(raw);
      } else {
        const std::size_t first = raw.find("is");
        std::string_view rest = raw.substr(first + 2);
        rest = rest.substr(0, rest.find("is"));
        info.java_version = std::string(trim_unicode(rest));
      }
    }
    if (contains(raw, "Operating System:")) info.operating_system = colon_value(raw);
    for (const auto& row : loader_rows()) {
      if (std::none_of(row.triggers.begin(), row.triggers.end(),
                       [&](std::string_view t) { return contains(raw, t); })) {
        continue;
      }
      info.mod_loader = std::string(row.name);
      if (auto version = version_after_markers(raw, row.markers)) info.loader_version = std::move(version);
      break;
    }
    if (contains(raw, "Mod List:") || contains(raw, "Loaded Mods:") ||
        (contains(raw, "Mods:") && contains(raw, "loaded"))) {
      in_mods = true;
      continue;
    }
    if (in_mods) {
      if (trimmed.empty() || trimmed.starts_with("--")) {
        in_mods = false;
      } else if (auto mod = mod_entry(trimmed)) {
        info.loaded_mods.push_back(std::move(*mod));
      }
    }
    if (contains(raw, "-- System Details --")) in_system = true;
    if (in_system) {
      if (contains(raw, "Memory:")) memory = colon_value(raw);
      if (contains(raw, "Processor:") || contains(raw, "CPU:")) cpu = colon_value(raw);
      if (contains(raw, "GL version") || contains(raw, "OpenGL:")) opengl = colon_value(raw);
      if (contains(raw, "GL Renderer") || contains(raw, "Graphics:")) gpu = colon_value(raw);
    }
    if (contains(raw, "Affected level:") || contains(raw, "-- Affected level --") || in_level) {
      if (contains(raw, "Level name:") || contains(raw, "All players:")) {
        info.affected_level = AffectedLevel{colon_value(raw).value_or(""), std::nullopt, std::nullopt};
      }
      if (info.affected_level && contains(raw, "Dimension:"))
        info.affected_level->dimension = colon_value(raw);
      in_level = !trimmed.empty() && !trimmed.starts_with("--");
    } else {
      in_level = false;
    }
    if (contains(raw, "Stacktrace:") || (contains(raw, "at ") && contains(raw, "(") && contains(raw, ")")) ||
        in_stack) {
      in_stack = !trimmed.empty();
      if (trimmed.size() >= 3 && trimmed.starts_with("at ")) info.stack_trace.emplace_back(trimmed);
    } else {
      in_stack = false;
    }
  }

  info.culprit_mod = select_culprit_mod(info.stack_trace, info.loaded_mods);
  info.recommendations = recommendations_for(info);
  if (memory || cpu) info.system_info = SystemInfo{memory, cpu, gpu, opengl};
  return info;
}

}  // namespace corvane::logs
