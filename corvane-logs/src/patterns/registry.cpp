// SPDX-License-Identifier: MIT
#include <re2/re2.h>
#include <re2/set.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>

#include "build.hpp"
#include "corvane/base/log.hpp"
#include "corvane/logs/analysis.hpp"
#include "corvane/logs/patterns.hpp"

namespace corvane::logs {

namespace fs = std::filesystem;

std::optional<Captures> CrashPattern::captures(std::string_view line) const {
  const int groups = expression->NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> pieces(static_cast<std::size_t>(groups));
  if (!expression->Match(line, 0, line.size(), re2::RE2::UNANCHORED, pieces.data(), groups)) {
    return std::nullopt;
  }
  Captures out;
  out.reserve(pieces.size());
  for (const auto& piece : pieces) {
    if (piece.data() == nullptr) {
      out.emplace_back(std::nullopt);
    } else {
      out.emplace_back(std::string(piece.data(), piece.size()));
    }
  }
  return out;
}

CrashPattern make_pattern(std::string_view text, PatternHandler handler) {
  auto expression = std::make_shared<re2::RE2>(text, re2::RE2::Quiet);
  if (!expression->ok()) {
    // The texts are the program's own; one that does not compile is a defect.
    base::log::error(kLogTarget, "invalid crash pattern regex: {}", expression->error());
    std::abort();
  }
  return CrashPattern{std::move(expression), handler};
}

namespace {

struct Base {
  std::vector<CrashPattern> patterns;
  std::unique_ptr<re2::RE2::Set> set;
};

const Base& base_patterns() {
  static const Base base = [] {
    Base b;
    const auto start = std::chrono::steady_clock::now();
    for (auto module : {
             memory_patterns,
             fabric_dependency_patterns,
             explicit_mod_id_patterns,
             kubejs_patterns,
             version_dependency_patterns,
             java_linkage_patterns,
             forge_neoforge_patterns,
             fabric_api_patterns,
             popular_libraries_patterns,
             popular_mods_conflict_patterns,
             world_errors_patterns,
             crash_patterns,
             mixin_errors_patterns,
             java_runtime_patterns,
             forge_specific_patterns,
             fabric_specific_patterns,
             neoforge_specific_patterns,
             quilt_specific_patterns,
             performance_mods_conflicts_patterns,
             popular_tech_mods_patterns,
             magic_mods_patterns,
             world_generation_patterns,
             resource_loading_patterns,
             language_localization_patterns,
             server_specific_patterns,
             crafttweaker_patterns,
             access_widener_patterns,
             additional_popular_libraries_patterns,
             restart_advice_patterns,
             known_mod_conflicts_patterns,
         }) {
      auto list = module();
      std::move(list.begin(), list.end(), std::back_inserter(b.patterns));
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    base::log::info(kLogTarget, "Compiled {} regex patterns in {:.1f}ms (cached globally)", b.patterns.size(),
                    ms);
    b.set = std::make_unique<re2::RE2::Set>(re2::RE2::Options(re2::RE2::Quiet), re2::RE2::UNANCHORED);
    for (const auto& p : b.patterns) {
      if (b.set->Add(p.expression->pattern(), nullptr) < 0) {
        base::log::error(kLogTarget, "Failed to compile RegexSet");
        std::abort();
      }
    }
    if (!b.set->Compile()) {
      base::log::error(kLogTarget, "Failed to compile RegexSet");
      std::abort();
    }
    return b;
  }();
  return base;
}

}  // namespace

const std::vector<CrashPattern>& pattern_registry() { return base_patterns().patterns; }

std::vector<std::size_t> matching_pattern_indices(std::string_view line) {
  std::vector<int> hits;
  base_patterns().set->Match(line, &hits);
  std::sort(hits.begin(), hits.end());
  hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
  return {hits.begin(), hits.end()};
}

std::optional<std::string> attribute_class_path(std::string_view class_path) {
  return mod_id_from_frame(class_path);
}

void drop_low_value_warnings(std::vector<DetectedProblem>& problems) {
  std::erase_if(problems, [](const DetectedProblem& p) {
    if (p.severity != Severity::Warning || !p.related_mods.empty()) return false;
    return std::none_of(p.solutions.begin(), p.solutions.end(),
                        [](const Solution& s) { return s.auto_fix.has_value() || s.success_rate >= 60; });
  });
}

void sort_report_order(std::vector<DetectedProblem>& problems) {
  std::stable_sort(problems.begin(), problems.end(), [](const DetectedProblem& a, const DetectedProblem& b) {
    const bool a_mods = !a.related_mods.empty();
    const bool b_mods = !b.related_mods.empty();
    if (a_mods != b_mods) return a_mods;
    if (a.severity != b.severity) return a.severity > b.severity;
    return category_priority(a.category) < category_priority(b.category);
  });
}

std::optional<fs::path> newest_file_with_extension(const fs::path& folder, std::string_view extension) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::optional<fs::path> best;
  fs::file_time_type best_time{};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    const std::string ext = path.extension().string();
    if (ext.empty() || std::string_view(ext).substr(1) != extension) continue;
    std::error_code time_ec;
    const auto time = it->last_write_time(time_ec);
    if (time_ec) continue;
    // A later entry of equal time wins, as the listing order decides ties.
    if (!best || time >= best_time) {
      best = path;
      best_time = time;
    }
  }
  return best;
}

std::string problem_signature(const DetectedProblem& problem) {
  std::string out(display_name(problem.category));
  out += ':';
  std::size_t words = 0;
  std::size_t i = 0;
  const std::string& title = problem.title;
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (i < title.size() && words < 3) {
    while (i < title.size() && is_space(title[i])) ++i;
    if (i >= title.size()) break;
    const std::size_t start = i;
    while (i < title.size() && !is_space(title[i])) ++i;
    if (words > 0) out += '_';
    out.append(title, start, i - start);
    ++words;
  }
  return out;
}

namespace {
std::mutex& docs_mutex() {
  static std::mutex m;
  return m;
}
base::endpoints::SettingReader& docs_reader() {
  static base::endpoints::SettingReader reader;
  return reader;
}
}  // namespace

void set_docs_setting_reader(base::endpoints::SettingReader reader) {
  std::lock_guard lock(docs_mutex());
  docs_reader() = std::move(reader);
}

std::string docs_link(std::string_view endpoint_key, std::string_view path) {
  base::endpoints::SettingReader reader;
  {
    std::lock_guard lock(docs_mutex());
    reader = docs_reader();
  }
  if (!reader) reader = [](std::string_view) { return std::optional<std::string>(); };
  std::string address = base::endpoints::read_endpoint(endpoint_key, reader);
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address + std::string(path);
}

}  // namespace corvane::logs
