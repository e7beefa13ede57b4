// SPDX-License-Identifier: MIT
// What a server, or a client talking to one, writes when it falls behind or
// loses its connection. Both are warnings.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

std::optional<DetectedProblem> server_overload(const Captures& g, std::string_view line, std::uint32_t n) {
  auto p =
      problem("server_overload_", n, fmt::format("Сервер перегружен ({}ms)", group_or(g, 1, "?")),
              "Сервер не успевает обрабатывать тики. TPS упал.", Warning, MemoryIssue, line,
              {solution("Увеличить RAM сервера", "Выделите больше памяти серверу", std::nullopt, Easy, 60),
               solution("Использовать Spark", "Установите Spark профайлер для поиска лагов",
                        DownloadMod{"Spark", "modrinth", "spark"}, Easy, 70)});
  p.docs_links.push_back(docs_link(base::endpoints::kSparkSite, "/"));
  return p;
}

std::optional<DetectedProblem> connection_timeout(const Captures&, std::string_view line, std::uint32_t n) {
  return problem(
      "connection_timeout_", n, "Таймаут соединения", "Клиент или сервер не ответил вовремя.", Warning,
      NetworkError, line,
      {solution("Проверить сеть", "Убедитесь в стабильности интернет-соединения", std::nullopt, Easy, 50),
       solution("Увеличить таймаут",
                "Для модпаков может потребоваться увеличить connection-timeout в настройках", std::nullopt,
                Medium, 70)});
}

}  // namespace

std::vector<CrashPattern> server_specific_patterns() {
  return {
      make_pattern(R"((?i)(?:Can't keep up|server overloaded|running (\d+)ms behind))", server_overload),
      make_pattern(R"((?i)(?:connection|client).*(?:timed out|timeout|disconnect))", connection_timeout),
  };
}

}  // namespace corvane::logs
