// SPDX-License-Identifier: MIT
// Errors the Java runtime itself reports.
#include "build.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

std::optional<DetectedProblem> direct_memory(const Captures&, std::string_view line, std::uint32_t n) {
  return problem(
      "direct_memory_oom_", n, "Нехватка Direct Memory",
      "Закончилась память Direct Buffer. Часто из-за шейдеров или модов с тяжёлой графикой.", Critical,
      MemoryIssue, line,
      {solution("Увеличить MaxDirectMemorySize", "Добавьте JVM аргумент: -XX:MaxDirectMemorySize=512M",
                ChangeJvmArg{std::nullopt, "-XX:MaxDirectMemorySize=512M"}, Easy, 85),
       solution("Отключить шейдеры", "Шейдеры потребляют много Direct Memory", std::nullopt, Easy, 90)});
}

std::optional<DetectedProblem> array_alloc(const Captures& g, std::string_view line, std::uint32_t n) {
  return problem(
      "array_alloc_oom_", n, "Невозможно создать массив",
      fmt::format("JVM не может выделить память для массива (запрошено {} байт). Возможно баг в моде.",
                  group_or(g, 1, "unknown")),
      Critical, MemoryIssue, line,
      {solution("Увеличить RAM и включить CompressedOops",
                "Добавьте: -XX:+UseCompressedOops и увеличьте -Xmx", IncreaseRam{8192}, Easy, 70),
       solution("Искать баг в моде", "Посмотрите stack trace чтобы найти виновный мод", std::nullopt, Hard,
                50)});
}

std::optional<DetectedProblem> heap(const Captures&, std::string_view line, std::uint32_t n) {
  return problem(
      "heap_oom_", n, "Java Heap Space исчерпано", "Закончилась память кучи Java. Нужно выделить больше RAM.",
      Critical, MemoryIssue, line,
      {solution("Увеличить -Xmx", "Выделите минимум 4-6GB RAM для модпаков", IncreaseRam{6144}, Easy, 95),
       solution("Использовать G1GC", "Добавьте: -XX:+UseG1GC -XX:G1HeapRegionSize=16M",
                ChangeJvmArg{std::nullopt, "-XX:+UseG1GC -XX:G1HeapRegionSize=16M"}, Easy, 80)});
}

std::optional<DetectedProblem> illegal_access(const Captures& g, std::string_view line, std::uint32_t n) {
  return problem(
      "illegal_access_", n, "IllegalAccessError",
      fmt::format("Мод пытается получить доступ к закрытому классу '{}'. Версии несовместимы.",
                  group_or(g, 1, "unknown")),
      Error, VersionMismatch, line,
      {solution("Обновить моды", "Установите совместимые версии модов", std::nullopt, Medium, 80),
       solution("Добавить --add-opens",
                "Для Java 16+ может потребоваться: --add-opens java.base/java.lang=ALL-UNNAMED",
                ChangeJvmArg{std::nullopt, "--add-opens java.base/java.lang=ALL-UNNAMED"}, Easy, 60)});
}

std::optional<DetectedProblem> verify_error(const Captures& g, std::string_view line, std::uint32_t n) {
  return problem(
      "verify_error_", n, "VerifyError: повреждённый класс",
      fmt::format("Класс '{}' имеет неверный байткод. JAR файл повреждён или несовместим.",
                  group_or(g, 1, "unknown")),
      Critical, CorruptedFile, line,
      {solution("Переустановить мод", "Удалите и заново скачайте проблемный мод", std::nullopt, Easy, 90),
       solution("Проверить версию Java", "Убедитесь что используете правильную версию Java", std::nullopt,
                Medium, 70)});
}

std::optional<DetectedProblem> class_cast(const Captures& g, std::string_view line, std::uint32_t n) {
  return problem(
      "class_cast_", n, "ClassCastException",
      fmt::format("Несовместимые типы: {} нельзя преобразовать в {}. Конфликт модов.",
                  group_or(g, 1, "unknown"), group_or(g, 2, "unknown")),
      Error, ModConflict, line,
      {solution("Найти конфликт модов", "Два мода создают несовместимые классы", std::nullopt, Medium, 70)});
}

std::optional<DetectedProblem> null_pointer(const Captures& g, std::string_view line, std::uint32_t n) {
  std::optional<std::string> mod;
  if (g.size() > 1 && g[1]) mod = attribute_class_path(*g[1]);
  auto p = problem(
      "npe_", n, mod ? fmt::format("NullPointerException в моде: {}", *mod) : "NullPointerException",
      "Баг в моде - попытка использовать null объект.", Error, ModConflict, line,
      {solution("Обновить мод", "Скорее всего баг исправлен в новой версии", std::nullopt, Easy, 70),
       solution("Сообщить разработчику", "Отправьте crash log разработчику мода", std::nullopt, Medium, 50)});
  if (mod) p.related_mods.push_back(*mod);
  return p;
}

std::optional<DetectedProblem> index_oob(const Captures& g, std::string_view line, std::uint32_t n) {
  return problem(
      "index_oob_", n, "IndexOutOfBoundsException",
      fmt::format("Баг в моде - попытка доступа по индексу {}. Обычно из-за повреждённых данных.",
                  group_or(g, 1, "?")),
      Error, ModConflict, line,
      {solution("Обновить мод", "Баг скорее всего исправлен в новой версии", std::nullopt, Easy, 70),
       solution("Проверить мир на повреждения", "Повреждённые данные в мире могут вызывать такие ошибки",
                std::nullopt, Medium, 50)});
}

std::optional<DetectedProblem> illegal_state(const Captures& g, std::string_view line, std::uint32_t n) {
  return problem(
      "illegal_state_", n, "IllegalStateException",
      fmt::format("Недопустимое состояние: {}. Обычно конфликт модов или баг.",
                  group_or(g, 1, "Unknown state error")),
      Error, ModConflict, line,
      {solution("Проверить совместимость модов",
                "Убедитесь что все моды совместимы между собой и версией игры", std::nullopt, Medium, 60),
       solution("Отключить проблемные моды", "Попробуйте отключить последние добавленные моды по одному",
                std::nullopt, Easy, 70)});
}

std::optional<DetectedProblem> native_lib(const Captures& g, std::string_view line, std::uint32_t n) {
  return problem(
      "native_lib_", n, fmt::format("Отсутствует native библиотека: {}", group_or(g, 1, "native library")),
      "Не удалось загрузить native библиотеку. Обычно из-за неправильной архитектуры или отсутствующих "
      "зависимостей.",
      Critical, JavaIssue, line,
      {solution("Переустановить Java", "Скачайте Java с официального сайта для вашей ОС", std::nullopt,
                Medium, 80),
       solution("Установить Visual C++ Redistributable",
                "На Windows могут потребоваться VC++ Redistributable", std::nullopt, Easy, 70)});
}

}  // namespace

std::vector<CrashPattern> java_runtime_patterns() {
  return {
      make_pattern(R"((?i)java\.lang\.OutOfMemoryError.*(?:Direct buffer memory|Direct ByteBuffer))",
                   direct_memory),
      make_pattern(
          R"((?i)java\.lang\.OutOfMemoryError.*(?:Requested array size exceeds VM limit|requested (\d+) bytes))",
          array_alloc),
      make_pattern(R"((?i)java\.lang\.OutOfMemoryError.*Java heap space)", heap),
      make_pattern(
          R"((?i)java\.lang\.IllegalAccessError.*?(?:tried to access|cannot access).*?([a-zA-Z0-9_.]+))",
          illegal_access),
      make_pattern(R"((?i)java\.lang\.VerifyError.*?([a-zA-Z0-9_.]+))", verify_error),
      make_pattern(
          R"((?i)java\.lang\.ClassCastException.*?([a-zA-Z0-9_.]+).*cannot be cast to.*?([a-zA-Z0-9_.]+))",
          class_cast),
      make_pattern(
          R"((?i)java\.lang\.NullPointerException.*?(?:Cannot invoke.*?because.*?is null|at\s+([a-zA-Z0-9_.]+)))",
          null_pointer),
      make_pattern(
          R"((?i)(?:ArrayIndexOutOfBoundsException|IndexOutOfBoundsException|StringIndexOutOfBoundsException).*?(-?\d+))",
          index_oob),
      make_pattern(R"((?i)java\.lang\.IllegalStateException.*?([^\n]{10,100}))", illegal_state),
      make_pattern(
          R"((?i)java\.lang\.UnsatisfiedLinkError.*?(?:no\s+([a-zA-Z0-9_]+)\s+in|can't load library))",
          native_lib),
  };
}

}  // namespace corvane::logs
