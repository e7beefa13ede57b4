// SPDX-License-Identifier: MIT
// The generic out-of-memory pattern; first in the registry, so it answers every
// out-of-memory line before the more specific ones.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {
std::optional<DetectedProblem> out_of_memory(const Captures&, std::string_view line, std::uint32_t n) {
  auto p =
      problem("oom_", n, "Нехватка оперативной памяти",
              "Java исчерпала выделенную память. Игра не может продолжать работу.", Severity::Critical,
              ProblemCategory::MemoryIssue, line,
              {solution("Увеличить выделенную память", "Выделите больше RAM для игры в настройках экземпляра",
                        IncreaseRam{8192}, SolutionDifficulty::Easy, 90),
               solution("Удалить тяжёлые моды", "Shader паки и HD текстуры потребляют много памяти",
                        std::nullopt, SolutionDifficulty::Medium, 70)});
  p.docs_links.push_back(docs_link(base::endpoints::kGameWiki, "/w/Out_of_memory"));
  return p;
}
}  // namespace

std::vector<CrashPattern> memory_patterns() {
  return {make_pattern(R"((?i)java\.lang\.OutOfMemoryError)", out_of_memory)};
}

}  // namespace corvane::logs
