// SPDX-License-Identifier: MIT
// The last step of the per-line problems: repeats out, the surrounding lines'
// causes, culprits and requirements in, unhelpful warnings out, ordered, capped.
#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <set>

#include "corvane/base/utils.hpp"
#include "corvane/logs/analysis.hpp"
#include "corvane/logs/patterns.hpp"

namespace corvane::logs {

namespace {

constexpr std::size_t kMaxFinalProblems = 25;
constexpr std::size_t kMaxAdditions = 3;
constexpr std::size_t kMaxCandidates = 5;
constexpr std::size_t kCauseLimit = 150;

// Names that say nothing about where a failure came from.
constexpr std::array<std::string_view, 24> kGenericExceptions{"Error",
                                                              "Exception",
                                                              "Throwable",
                                                              "RuntimeException",
                                                              "IllegalStateException",
                                                              "IllegalArgumentException",
                                                              "NullPointerException",
                                                              "ClassCastException",
                                                              "IndexOutOfBoundsException",
                                                              "UnsupportedOperationException",
                                                              "AssertionError",
                                                              "NoSuchMethodError",
                                                              "NoSuchFieldError",
                                                              "NoClassDefFoundError",
                                                              "IOException",
                                                              "FileNotFoundException",
                                                              "SocketException",
                                                              "SocketTimeoutException",
                                                              "ConnectException",
                                                              "BindException",
                                                              "UnknownHostException",
                                                              "NoRouteToHostException",
                                                              "PortUnreachableException",
                                                              "UnresolvedAddressException"};

constexpr std::array<std::string_view, 6> kFramePrefixes{"java.",      "sun.",           "jdk.",
                                                         "org.lwjgl.", "net.minecraft.", "com.mojang."};

const re2::RE2& exception_regex() {
  static const re2::RE2 re(R"((?:Caused by:\s*)?(\w+(?:\.\w+)*(?:Exception|Error)))");
  return re;
}
const re2::RE2& requires_regex() {
  static const re2::RE2 re(R"(requires?\s+(\S+)\s+(?:version\s+)?([<>=!~]+\s*)?(\d+[.\d]*\S*))");
  return re;
}
const re2::RE2& mixin_target_regex() {
  static const re2::RE2 re(R"((?:target|into|class)\s+['"]?(\S+)['"]?)");
  return re;
}

bool is_caused_by_line(std::string_view line) {
  return contains_ignore_ascii_case(line, "caused by:") || contains_ignore_ascii_case(line, "caused by ");
}

// The text after the first marker present, up to the marker's next occurrence.
std::optional<std::string> cause_text(std::string_view line) {
  for (std::string_view marker : {"Caused by:", "caused by:", "Caused by "}) {
    const std::size_t at = line.find(marker);
    if (at == std::string_view::npos) continue;
    std::string_view rest = line.substr(at + marker.size());
    rest = rest.substr(0, rest.find(marker));
    return std::string(base::trim_unicode(rest));
  }
  return std::nullopt;
}

// The dotted frame a line names after "at ", when it is a frame line at all.
std::optional<std::string_view> frame_text(std::string_view line) {
  const std::size_t at = line.find("at ");
  if (at == std::string_view::npos || line.find('(') == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(at + 3);
  rest = rest.substr(0, rest.find("at "));
  rest = rest.substr(0, rest.find('('));
  return base::trim_unicode(rest);
}

std::optional<std::string> usable_frame_mod(std::string_view line) {
  auto frame = frame_text(line);
  if (!frame) return std::nullopt;
  for (std::string_view prefix : kFramePrefixes) {
    if (frame->starts_with(prefix)) return std::nullopt;
  }
  return mod_id_from_frame(*frame);
}

std::string_view simple_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

void enrich(DetectedProblem& problem, const std::vector<std::string_view>& lines,
            const std::vector<std::string>& cause_names) {
  const std::size_t n = *problem.line_number;
  const std::size_t begin = n > 30 ? n - 30 : 0;
  const std::size_t end = std::min(lines.size(), n + 31);
  const std::span<const std::string_view> window =
      begin < end ? std::span<const std::string_view>(lines.data() + begin, end - begin)
                  : std::span<const std::string_view>();

  if (problem.description.empty() || !problem.description.ends_with('.')) problem.description += '.';

  std::vector<std::string> additions;
  const auto caused = std::find_if(window.begin(), window.end(), is_caused_by_line);
  if (caused != window.end()) {
    if (auto cause = cause_text(*caused); cause && !cause->empty() && cause->size() < kCauseLimit) {
      additions.push_back("Причина: " + *cause);
    }
  }
  for (std::string_view line : window) {
    if (auto mod = usable_frame_mod(line)) {
      additions.push_back("Виновник: " + *mod);
      break;
    }
  }
  if (caused == window.end()) {
    const auto named = std::find_if(cause_names.begin(), cause_names.end(), [](const std::string& name) {
      return std::find(kGenericExceptions.begin(), kGenericExceptions.end(), simple_name(name)) ==
             kGenericExceptions.end();
    });
    if (named != cause_names.end()) {
      const std::string_view simple = simple_name(*named);
      const bool mentioned = std::any_of(additions.begin(), additions.end(), [&](const std::string& a) {
        return a.find(simple) != std::string::npos;
      });
      if (!mentioned) additions.push_back("Root cause: " + std::string(simple));
    }
  }
  for (std::string_view line : window) {
    if (contains_ignore_ascii_case(line, "requires") && contains_ignore_ascii_case(line, "version") &&
        additions.size() < kMaxAdditions) {
      std::string name, op, version;
      if (re2::RE2::PartialMatch(line, requires_regex(), &name, &op, &version)) {
        additions.push_back("Требуется: " + name + " " + version);
      }
    }
    if (contains_ignore_ascii_case(line, "mixin") && contains_ignore_ascii_case(line, "failed")) {
      std::string target;
      if (re2::RE2::PartialMatch(line, mixin_target_regex(), &target)) {
        additions.push_back("Mixin target: " + target);
      }
    }
  }
  for (std::size_t i = 0; i < additions.size() && i < kMaxAdditions; ++i) {
    problem.description += ' ';
    problem.description += additions[i];
  }

  std::vector<std::string> candidates;
  for (std::string_view line : window) {
    auto mod = usable_frame_mod(line);
    if (mod && std::find(candidates.begin(), candidates.end(), *mod) == candidates.end()) {
      candidates.push_back(std::move(*mod));
    }
  }
  if (candidates.size() > kMaxCandidates) candidates.resize(kMaxCandidates);
  for (auto& c : candidates) {
    if (std::find(problem.related_mods.begin(), problem.related_mods.end(), c) ==
        problem.related_mods.end()) {
      problem.related_mods.push_back(std::move(c));
    }
  }
}

}  // namespace

std::optional<std::string> extract_exception_class(std::string_view line) {
  std::string name;
  if (!re2::RE2::PartialMatch(line, exception_regex(), &name)) return std::nullopt;
  return name;
}

std::vector<DetectedProblem> finalize_problems(std::vector<DetectedProblem> problems,
                                               const std::vector<std::string_view>& lines) {
  std::vector<DetectedProblem> kept;
  std::set<std::string> signatures;
  for (auto& p : problems) {
    if (signatures.insert(problem_signature(p)).second) kept.push_back(std::move(p));
  }

  std::vector<std::string> cause_names;
  for (std::string_view line : lines) {
    if (!is_caused_by_line(line)) continue;
    auto name = extract_exception_class(line);
    if (name && std::find(cause_names.begin(), cause_names.end(), *name) == cause_names.end()) {
      cause_names.push_back(std::move(*name));
    }
  }

  for (auto& p : kept) {
    if (p.line_number) enrich(p, lines, cause_names);
  }
  drop_low_value_warnings(kept);
  sort_report_order(kept);
  if (kept.size() > kMaxFinalProblems) kept.resize(kMaxFinalProblems);
  return kept;
}

}  // namespace corvane::logs
