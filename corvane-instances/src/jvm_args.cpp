// SPDX-License-Identifier: MIT
#include "corvane/instances/jvm_args.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <system_error>

#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/game/arguments.hpp"
#include "corvane/platform/os.hpp"

namespace corvane::instances {

namespace log = base::log;

namespace {

constexpr std::string_view kTarget = "corvane_instances::execution";

bool starts_with(std::string_view s, std::string_view p) { return s.starts_with(p); }

bool is_heap_option(std::string_view arg) {
  return arg.size() >= 4 && (starts_with(arg, "-Xms") || starts_with(arg, "-Xmx"));
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

constexpr std::array<std::string_view, 13> kCriticalOpens{
    "--add-opens=java.base/java.lang.invoke=ALL-UNNAMED",
    "--add-opens=java.base/java.lang=ALL-UNNAMED",
    "--add-opens=java.base/java.lang.reflect=ALL-UNNAMED",
    "--add-opens=java.base/java.io=ALL-UNNAMED",
    "--add-opens=java.base/java.net=ALL-UNNAMED",
    "--add-opens=java.base/java.nio=ALL-UNNAMED",
    "--add-opens=java.base/java.nio.file=ALL-UNNAMED",
    "--add-opens=java.base/java.util=ALL-UNNAMED",
    "--add-opens=java.base/java.util.concurrent=ALL-UNNAMED",
    "--add-opens=java.base/java.util.jar=ALL-UNNAMED",
    "--add-opens=java.base/java.util.zip=ALL-UNNAMED",
    "--add-opens=java.base/sun.nio.ch=ALL-UNNAMED",
    "--add-opens=java.base/sun.security.util=ALL-UNNAMED",
};

// Decimal u32 with an optional leading "+", nothing else.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint32_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

bool version_in_range(std::string_view game_version, std::string_view low, std::string_view high) {
  auto v = base::parse_semver_lenient(game_version);
  auto lo = base::parse_semver_lenient(low);
  auto hi = base::parse_semver_lenient(high);
  if (!v || !lo || !hi) return false;
  return base::compare_precedence(*lo, *v) <= 0 && base::compare_precedence(*v, *hi) <= 0;
}

}  // namespace

std::vector<std::string> filter_version_jvm_arguments(const std::vector<std::string>& version_args) {
  std::vector<std::string> kept;
  bool skip_next = false;
  for (const auto& arg : version_args) {
    if (skip_next) {
      skip_next = false;
    } else if (arg == "-classpath" || arg == "-cp") {
      skip_next = true;
    } else if (!is_heap_option(arg)) {
      kept.push_back(arg);
    }
  }
  return kept;
}

void append_version_jvm_arguments(std::vector<std::string>& args, const game::VersionJson& version,
                                  std::string_view classpath, const std::filesystem::path& natives_dir) {
  auto kept = filter_version_jvm_arguments(game::build_jvm_arguments(version, classpath, natives_dir));
  args.insert(args.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
}

std::vector<std::string> filter_module_path(const std::vector<std::string>& entries) {
  std::vector<std::string> kept;
  for (const auto& entry : entries) {
    const bool under_versions =
        entry.find("/versions/") != std::string::npos || entry.find("\\versions\\") != std::string::npos;
    // Either separator ends a component: the entries come from Windows-written records too.
    auto cut = entry.find_last_of("/\\");
    std::string_view last =
        cut == std::string::npos ? std::string_view(entry) : std::string_view(entry).substr(cut + 1);
    const std::string name = base::is_valid_utf8(last) ? lower_ascii(last) : std::string();
    const bool game_jar = (name.starts_with("client-") && name.ends_with("-srg.jar")) ||
                          (name.size() >= 10 && name.starts_with("minecraft-") && name.ends_with(".jar"));
    if (under_versions || game_jar) {
      log::info(kTarget, "Filtering out Minecraft JAR from module-path: {}", entry);
    } else {
      kept.push_back(entry);
    }
  }
  return kept;
}

std::vector<std::string> critical_jvm_arguments(std::string_view loader_label,
                                                const std::filesystem::path& libraries_dir,
                                                const base::Result<std::vector<std::string>>& version_args) {
  std::vector<std::string> out;
  log::info(kTarget, "Adding critical JVM arguments for {}", loader_label);
  const std::string libraries = base::path_to_string_lossy(libraries_dir);
  out.push_back(fmt::format("-DlibraryDirectory={}", libraries));
  log::info(kTarget, "Setting libraryDirectory system property: {}", out.back());
  out.insert(out.end(), kCriticalOpens.begin(), kCriticalOpens.end());
  if (!version_args) {
    log::warn(kTarget, "Failed to get JVM arguments from version JSON: {}", version_args.error().display());
    return out;
  }
  log::info(kTarget, "Processing {} JVM arguments from {} version JSON", version_args->size(), loader_label);
  bool module_path_next = false;
  bool skip_next = false;
  std::size_t added = 0;
  std::size_t skipped = 0;
  for (const auto& arg : *version_args) {
    if (module_path_next) {
      module_path_next = false;
      // The module path is read by this system's Java, so it takes this
      // system's separator, like the classpath.
      const std::string& separator = platform::game_os().classpath_separator;
      std::string expanded = arg;
      replace_all(expanded, "${library_directory}", libraries);
      replace_all(expanded, "${classpath_separator}", separator);
      std::vector<std::string> pieces;
      for (auto piece : std::views::split(std::string_view(expanded), std::string_view(separator))) {
        pieces.emplace_back(piece.begin(), piece.end());
      }
      out.push_back(fmt::format("{}", fmt::join(filter_module_path(pieces), separator)));
      log::info(kTarget, "Using filtered module-path: {}", out.back());
      ++added;
    } else if (skip_next) {
      skip_next = false;
      log::debug(kTarget, "Skipping paired argument: {}", arg);
      ++skipped;
    } else if (arg.size() >= 19 && arg.starts_with("-DlibraryDirectory=")) {
      log::info(kTarget, "Skipping libraryDirectory from version JSON (already set): {}", arg);
      ++skipped;
    } else if (is_heap_option(arg)) {
      log::debug(kTarget, "Skipping memory argument: {}", arg);
      ++skipped;
    } else if (arg == "-p" || arg == "--module-path") {
      out.push_back(arg);
      module_path_next = true;
      log::info(kTarget, "Keeping module-path for {}: {}", loader_label, arg);
      ++added;
    } else if (arg == "-cp") {
      skip_next = true;
      log::debug(kTarget, "Skipping -cp, will skip next argument too");
      ++skipped;
    } else if (arg == "--add-modules" || arg.starts_with("--add-modules=")) {
      out.push_back(arg);
      log::info(kTarget, "Keeping add-modules for {}: {}", loader_label, arg);
      ++added;
    } else if (arg.starts_with("--add-reads=")) {
      log::debug(kTarget, "Skipping add-reads (not critical): {}", arg);
      ++skipped;
    } else if (arg.starts_with("--add-opens=java.base/java.lang.invoke=") ||
               arg.starts_with("--add-opens=java.base/java.lang=")) {
      log::debug(kTarget, "Skipping duplicate critical argument: {}", arg);
      ++skipped;
    } else if (arg.starts_with("--add-exports=") || arg.starts_with("--add-opens=")) {
      out.push_back(arg);
      log::debug(kTarget, "Keeping module export/open argument: {}", arg);
      ++added;
    } else {
      out.push_back(arg);
      log::debug(kTarget, "Adding JVM argument: {}", arg);
      ++added;
    }
  }
  log::info(kTarget, "Added {} JVM arguments, skipped {} arguments", added, skipped);
  return out;
}

void add_critical_jvm_arguments(std::vector<std::string>& args, std::string_view loader_label,
                                std::string_view version_id, std::string_view classpath,
                                const std::filesystem::path& instance_dir) {
  const auto natives = instance_dir / "natives";
  std::error_code ignored;
  std::filesystem::create_directories(natives, ignored);
  auto version_args = game::get_jvm_arguments(version_id, classpath, natives);
  auto out = critical_jvm_arguments(loader_label, instance_dir / "libraries", version_args);
  args.insert(args.end(), std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
}

std::uint32_t effective_memory_min(std::optional<std::uint32_t> instance_value, InstanceDefaults& defaults) {
  if (instance_value) return *instance_value;
  auto setting = defaults.default_memory_min();
  return setting ? static_cast<std::uint32_t>(*setting) : 2048;
}

std::uint32_t effective_memory_max(std::optional<std::uint32_t> instance_value, InstanceDefaults& defaults) {
  if (instance_value) return *instance_value;
  auto setting = defaults.default_memory_max();
  return setting ? static_cast<std::uint32_t>(*setting) : 4096;
}

bool needs_log4j_mitigation(std::string_view game_version) {
  std::vector<std::string_view> parts;
  for (auto part : std::views::split(game_version, '.')) parts.emplace_back(part.begin(), part.end());
  if (parts.size() < 2) return true;
  const auto major = parse_u32(parts[0]);
  const auto minor = parse_u32(parts[1]);
  if (!minor) return true;
  if (*minor < 18 || major != 1u) return true;
  if (*minor > 18) return false;
  if (parts.size() == 2) return true;
  const auto patch = parse_u32(parts[2]);
  return !patch || *patch < 2;
}

bool is_log4j_112_116_version(std::string_view game_version) {
  return version_in_range(game_version, "1.12.0", "1.16.5");
}

bool is_log4j_17_111_version(std::string_view game_version) {
  return version_in_range(game_version, "1.7.0", "1.11.2");
}

GcChoice choose_gc_arguments(std::string_view text, std::uint32_t java_major, bool auto_gc) {
  static constexpr std::array<std::string_view, 5> kUserCollectors{
      "UseZGC", "UseShenandoahGC", "UseParallelGC", "UseSerialGC", "UseEpsilonGC"};
  static constexpr std::array<std::string_view, 11> kTuningMarkers{"UseG1GC",
                                                                   "G1",
                                                                   "MaxGCPauseMillis",
                                                                   "UnlockExperimentalVMOptions",
                                                                   "InitiatingHeapOccupancyPercent",
                                                                   "SurvivorRatio",
                                                                   "MaxTenuringThreshold",
                                                                   "UseConcMarkSweepGC",
                                                                   "UseZGC",
                                                                   "ZGenerational",
                                                                   "DisableExplicitGC"};
  auto contains_any = [](std::string_view word, const auto& markers) {
    return std::ranges::any_of(markers,
                               [&](std::string_view m) { return word.find(m) != std::string_view::npos; });
  };
  GcChoice choice;
  const auto words = base::split_unicode_whitespace(text);
  const bool user_collector =
      std::ranges::any_of(words, [&](std::string_view w) { return contains_any(w, kUserCollectors); });
  if (!auto_gc || user_collector || java_major <= 14) {
    for (auto w : words) choice.args.emplace_back(w);
    return choice;
  }
  for (auto w : words) {
    if (!contains_any(w, kTuningMarkers)) choice.args.emplace_back(w);
  }
  if (java_major >= 21 && java_major <= 23) {
    choice.args.insert(choice.args.end(),
                       {"-XX:+UnlockExperimentalVMOptions", "-XX:+UseZGC", "-XX:+ZGenerational"});
  } else {
    choice.args.emplace_back("-XX:+UseZGC");
  }
  choice.zgc_java_major = java_major;
  return choice;
}

bool is_jvm_arg_allowed(std::string_view word) {
  static constexpr std::array<char, 9> kMeta{'"', '\'', '`', '$', '|', ';', '&', '\n', '\r'};
  static constexpr std::array<std::string_view, 10> kRefused{"-XX:OnOutOfMemoryError",
                                                             "-XX:OnError",
                                                             "-XX:ErrorFile",
                                                             "-XX:CrashOnOutOfMemoryError",
                                                             "-Xbootclasspath",
                                                             "-javaagent:",
                                                             "-agentlib:",
                                                             "-agentpath:",
                                                             "-DFOREIGN_",
                                                             "--patch-module="};
  if (std::ranges::any_of(kMeta, [&](char c) { return word.find(c) != std::string_view::npos; })) {
    log::warn(kTarget, "Blocked JVM arg with shell metacharacters: {}", word);
    return false;
  }
  const std::string lower = lower_ascii(word);
  for (auto prefix : kRefused) {
    if (lower.starts_with(lower_ascii(prefix))) {
      log::warn(kTarget, "Blocked dangerous JVM arg: {}", word);
      return false;
    }
  }
  return true;
}

std::optional<std::uint32_t> parse_java_major(std::string_view text) {
  return parse_u32(base::trim_unicode(text));
}

}  // namespace corvane::instances
