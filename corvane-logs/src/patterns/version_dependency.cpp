// SPDX-License-Identifier: MIT
// Failures around versions, files and the player's machine: dependency
// versions, Java class-file versions, damaged jars, loader error reports,
// graphics drivers, duplicates, configuration files, the network, classes that
// fail to load and KubeJS scripts.
#include <algorithm>
#include <charconv>
#include <initializer_list>

#include "build.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::logs {

using namespace patterns;

namespace {

using enum Severity;
using enum ProblemCategory;
using enum SolutionDifficulty;

std::optional<DetectedProblem> version_mismatch(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string requiring = group_or(g, 1, "unknown");
  const std::string wanted = group_or(g, 3, "?");
  const std::string required = group_or(g, 4, "unknown");
  auto p = problem(
      "version_mismatch_", n, fmt::format("Несовместимая версия: {}", required),
      fmt::format("{} требует {} версии {}, но загружена версия {}", requiring, required, wanted,
                  group_or(g, 5, "?")),
      Error, VersionMismatch, line,
      {solution(fmt::format("Обновить {}", required), fmt::format("Установите версию {} или новее", wanted),
                DownloadMod{required, "modrinth", required}, Easy, 85)});
  p.related_mods = {requiring, required};
  return p;
}

std::optional<DetectedProblem> mixin_conflict(const Captures& g, std::string_view line, std::uint32_t n) {
  auto p = problem(
      "mixin_conflict_", n, "Конфликт Mixin",
      fmt::format("Не удалось применить mixin к методу {} в {}", group_or(g, 1, "unknown"),
                  group_or(g, 2, "unknown")),
      Critical, ModConflict, line,
      {solution("Проверить совместимость модов", "Два или более модов пытаются изменить один и тот же код",
                std::nullopt, Hard, 60),
       solution("Обновить моды", "Новые версии модов могут исправить конфликт", std::nullopt, Medium, 70)});
  p.docs_links.push_back(docs_link(base::endpoints::kFabricWiki, "/wiki/tutorial:mixin_introduction"));
  return p;
}

// Class-file major version to Java release: 52 is Java 8, each release adds
// one; anything unreadable or older reads as 8.
std::uint32_t java_for_class_version(const std::optional<std::string>& major) {
  if (!major || major->empty()) return 8;
  std::uint32_t value = 0;
  const char* end = major->data() + major->size();
  const auto [ptr, ec] = std::from_chars(major->data(), end, value);
  if (ec != std::errc() || ptr != end || value < 52) return 8;
  return value - 44;
}

std::optional<DetectedProblem> java_version(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::uint32_t java = java_for_class_version(g.size() > 1 ? g[1] : std::nullopt);
  return problem("java_version_", n, fmt::format("Требуется Java {}", java),
                 fmt::format("Мод скомпилирован для Java {}, установите соответствующую версию", java),
                 Critical, JavaIssue, line,
                 {solution(fmt::format("Установить Java {}", java),
                           "Скачайте и установите требуемую версию Java", InstallJava{java}, Easy, 95)});
}

std::optional<DetectedProblem> corrupt_jar(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string jar = group_or(g, 1, "unknown.jar");
  auto p = problem(
      "corrupt_jar_", n, fmt::format("Повреждённый файл: {}", jar),
      "JAR файл повреждён или неполностью скачан", Error, CorruptedFile, line,
      {solution("Переустановить мод", "Удалите файл и скачайте заново", ReinstallMod{jar}, Easy, 95)});
  p.related_mods.push_back(jar);
  return p;
}

std::optional<DetectedProblem> fabric_error(const Captures& g, std::string_view line, std::uint32_t n) {
  auto p = problem(
      "fabric_error_", n, "Ошибка Fabric Loader", group_or(g, 1, "Unknown error"), Critical,
      CrashDuringStartup, line,
      {solution("Проверить совместимость модов", "Убедитесь что все моды совместимы с текущей версией Fabric",
                std::nullopt, Medium, 70)});
  p.docs_links.push_back(docs_link(base::endpoints::kFabricWiki, "/wiki/"));
  return p;
}

std::optional<DetectedProblem> forge_mod_crash(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string mod = group_or(g, 1, "unknown");
  auto p = problem(
      "forge_mod_crash_", n, fmt::format("Мод {} вызвал краш", mod), "Мод упал при загрузке", Critical,
      CrashDuringStartup, line,
      {solution(fmt::format("Удалить {}", mod), "Временно удалите проблемный мод", std::nullopt, Easy, 100),
       solution("Обновить мод", "Проверьте наличие новой версии", std::nullopt, Easy, 60)});
  p.related_mods.push_back(mod);
  return p;
}

std::optional<DetectedProblem> opengl_error(const Captures&, std::string_view line, std::uint32_t n) {
  return problem(
      "opengl_error_", n, "Ошибка графики (OpenGL)",
      "Проблема с драйверами видеокарты или настройками графики", Critical, RenderingError, line,
      {solution("Обновить драйверы видеокарты", "Скачайте последние драйверы с сайта производителя",
                std::nullopt, Medium, 80),
       solution("Отключить шейдеры", "Удалите shader pack если он установлен", std::nullopt, Easy, 70),
       solution("Добавить -Dorg.lwjgl.opengl.Display.allowSoftwareOpenGL=true",
                "Включить программный рендеринг (снизит производительность)",
                ChangeJvmArg{std::nullopt, "-Dorg.lwjgl.opengl.Display.allowSoftwareOpenGL=true"}, Easy,
                50)});
}

std::optional<DetectedProblem> duplicate_mod(const Captures& g, std::string_view line, std::uint32_t n) {
  std::string name = group_or(g, 1, "unknown");
  if (!is_name_like(name)) name = "unknown";
  auto p =
      problem("duplicate_mod_", n, fmt::format("Дублирующийся мод: {}", name),
              "Мод установлен несколько раз с разными версиями", Error, ModConflict, line,
              {solution("Удалить дубликаты", "Оставьте только одну версию мода", std::nullopt, Easy, 100)});
  p.related_mods.push_back(name);
  return p;
}

std::optional<DetectedProblem> config_error(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string file = group_or(g, 1, "config");
  return problem("config_error_", n, fmt::format("Ошибка конфигурации: {}", file),
                 "Файл конфигурации повреждён или имеет неверный формат", Error, ConfigError, line,
                 {solution("Удалить конфиг", "Удалите файл и позвольте моду создать новый",
                           DeleteConfig{file}, Easy, 90)});
}

std::optional<DetectedProblem> network_error(const Captures&, std::string_view line, std::uint32_t n) {
  return problem(
      "network_error_", n, "Сетевая ошибка", "Не удалось установить соединение", Warning, NetworkError, line,
      {solution("Проверить интернет-соединение", "Убедитесь что интернет работает", std::nullopt, Easy, 50),
       solution("Проверить файрвол", "Разрешите Minecraft и Java в настройках файрвола", std::nullopt, Medium,
                70)});
}

// A mod id as a reader sees it: hyphens and underscores become blanks.
std::string mod_id_display_name(std::string_view id) {
  std::string out(id);
  std::replace_if(
      out.begin(), out.end(), [](char c) { return c == '-' || c == '_'; }, ' ');
  return out;
}

bool contains_any_of(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return text.find(w) != text.npos; });
}

std::optional<DetectedProblem> class_load_failed(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string cls = group_or(g, 1, "unknown");
  const std::string owner = code_owner_label(cls);
  const std::string shown = mod_id_display_name(owner);
  const std::string lower = base::to_lower_unicode(line);
  if (lower.find("integration") != std::string::npos &&
      contains_any_of(lower, {"disabled", "skipping", "skipped"})) {
    auto p = problem("integration_disabled_", n, fmt::format("Интеграция отключена: {}", shown),
                     fmt::format("Интеграция с модом '{}' отключена. Это не ошибка - мод просто не нашёл "
                                 "опциональный компонент.",
                                 shown),
                     Info, ModConflict, line, {});
    p.related_mods.push_back(owner);
    return p;
  }
  const bool known = owner != "unknown";
  std::optional<AutoFix> fix;
  if (known) fix = DownloadMod{shown, "modrinth", owner};
  auto p = problem(
      "kubejs_missing_class_", n, known ? fmt::format("Missing mod: {}", shown) : "KubeJS: Class not found",
      fmt::format("KubeJS script requires class '{}' which is not found. The mod '{}' is probably missing.",
                  cls, shown),
      Error, MissingDependency, line,
      {solution(fmt::format("Download mod: {}", shown),
                fmt::format("Search and install '{}' from Modrinth or CurseForge", shown), std::move(fix),
                Easy, 85),
       solution("Remove/fix KubeJS script", "Remove or edit the script that uses this class", std::nullopt,
                Medium, 100)});
  p.docs_links.push_back(docs_link(base::endpoints::kKubeJsSite, "/wiki/"));
  p.related_mods = {"kubejs", owner};
  return p;
}

std::optional<DetectedProblem> kubejs_script(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string script = group_or(g, 1, "script.js");
  auto p = problem(
      "kubejs_script_error_", n, fmt::format("Ошибка скрипта KubeJS: {}", script),
      fmt::format("Ошибка в скрипте {} на строке {}", script, group_or(g, 2, "?")), Error, ConfigError, line,
      {solution("Проверить синтаксис скрипта", fmt::format("Откройте kubejs/{} и исправьте ошибку", script),
                std::nullopt, Medium, 90)});
  p.docs_links.push_back(docs_link(base::endpoints::kKubeJsSite, "/wiki/"));
  p.related_mods.emplace_back("kubejs");
  return p;
}

std::optional<DetectedProblem> class_not_found(const Captures& g, std::string_view line, std::uint32_t n) {
  const std::string cls = group_or(g, 1, "unknown");
  if (!is_name_like(cls)) return std::nullopt;
  const CodeOwner owner = classify_code_owner(cls);
  const bool mixin = base::to_lower_unicode(line).find("mixin") != std::string::npos;
  const std::string& name = owner.name;
  switch (owner.kind) {
    case CodeOwner::Kind::Library: return std::nullopt;
    case CodeOwner::Kind::Minecraft:
      return problem(
          "minecraft_class_missing_", n, "Повреждён Minecraft",
          fmt::format("Класс Minecraft '{}' не найден. Игра повреждена или установлена неправильно.", cls),
          Critical, CorruptedFile, line,
          {solution("Переустановить экземпляр", "Удалите и создайте экземпляр заново", VerifyFiles{}, Medium,
                    95)});
    case CodeOwner::Kind::Loader:
      if (mixin) {
        return problem(
            "loader_mixin_warning_", n, fmt::format("Mixin: попытка использовать {} API", name),
            fmt::format(
                "Какой-то мод пытается модифицировать класс '{}' из {} API. Это обычно означает что "
                "установлен мод для {}, который не совместим с вашим загрузчиком. Это предупреждение может "
                "не влиять на игру если мод опционально поддерживает {}.",
                cls, name, name, name),
            Warning, ModConflict, line,
            {solution("Проверить список модов",
                      fmt::format(
                          "Посмотрите какие моды у вас установлены. Возможно какой-то мод предназначен для "
                          "{} а не для вашего загрузчика.",
                          name),
                      std::nullopt, Medium, 70),
             solution("Игнорировать если игра работает",
                      "Если игра запускается и работает нормально, это предупреждение можно проигнорировать.",
                      std::nullopt, Easy, 80)});
      }
      return problem(
          "loader_mismatch_", n, fmt::format("Несовместимый загрузчик: {}", name),
          fmt::format(
              "Мод требует загрузчик '{}', но установлен другой. Класс '{}' принадлежит загрузчику {}.", name,
              cls, name),
          Error, VersionMismatch, line,
          {solution("Удалить несовместимый мод",
                    fmt::format(
                        "Этот мод для {} и не будет работать на текущем загрузчике. Найдите альтернативу для "
                        "вашего загрузчика.",
                        name),
                    std::nullopt, Easy, 100)});
    case CodeOwner::Kind::Mod: {
      const std::string shown = mod_id_display_name(name);
      auto p =
          mixin
              ? problem("mixin_version_mismatch_", n, fmt::format("Несовместимая версия: {}", shown),
                        fmt::format("Какой-то мод пытается изменить класс '{}' мода '{}', но этот класс не "
                                    "существует. Скорее всего аддон несовместим с установленной версией {}.",
                                    cls, shown, shown),
                        Warning, VersionMismatch, line,
                        {solution("Обновить аддоны",
                                  fmt::format("Найдите какой мод добавляет mixin для {} и обновите его до "
                                              "совместимой версии.",
                                              shown),
                                  std::nullopt, Medium, 80),
                         solution(fmt::format("Изменить версию {}", shown),
                                  "Попробуйте другую версию основного мода, совместимую с аддонами.",
                                  std::nullopt, Medium, 70)})
              : problem("class_not_found_", n, fmt::format("Отсутствует мод: {}", shown),
                        fmt::format("Класс '{}' не найден. Мод '{}' отсутствует или повреждён.", cls, shown),
                        Error, MissingDependency, line,
                        {solution(fmt::format("Установить мод: {}", shown),
                                  fmt::format("Найдите и установите '{}' с Modrinth или CurseForge", shown),
                                  DownloadMod{shown, "modrinth", name}, Easy, 80),
                         solution("Обновить зависимые моды",
                                  "Возможно один из модов использует устаревшую версию API", std::nullopt,
                                  Medium, 70)});
      p.related_mods.push_back(name);
      return p;
    }
    case CodeOwner::Kind::Unknown: break;
  }
  const std::size_t dot = cls.rfind('.');
  const std::string short_name = dot == std::string::npos ? cls : cls.substr(dot + 1);
  return problem(
      "class_not_found_", n, fmt::format("Класс не найден: {}", short_name),
      fmt::format("Java не может найти класс '{}'. Это может быть связано с отсутствующим модом или "
                  "несовместимостью версий.",
                  cls),
      Error, MissingDependency, line,
      {solution("Проверить совместимость модов",
                "Убедитесь что все моды совместимы с версией игры и загрузчика", std::nullopt, Medium, 70)});
}

}  // namespace

std::vector<CrashPattern> version_dependency_patterns() {
  return {
      make_pattern(
          R"((?i)Mod '([^']+)' \(([^)]+)\) requires version ([^\s]+) of mod '([^']+)', but ([^\s]+) is loaded)",
          version_mismatch),
      make_pattern(R"((?i)Mixin.*failed.*inject.*into.*target.*method.*'([^']+)'.*in.*'([^']+)')",
                   mixin_conflict),
      make_pattern(R"((?i)UnsupportedClassVersionError.*class file version (\d+)\.(\d+))", java_version),
      make_pattern(
          R"((?i)(?:ZipException|invalid.*zip|corrupt.*jar|error.*reading.*jar).*?([A-Za-z0-9_\-]+\.jar))",
          corrupt_jar),
      make_pattern(R"(net\.fabricmc\.loader\.impl\.FormattedException: (.+))", fabric_error),
      make_pattern(R"(net\.minecraftforge\.fml\.common\.LoaderExceptionModCrash.*Mod.*?(\w+).*?crashed)",
                   forge_mod_crash),
      make_pattern(
          R"((?i)(?:GLFW error|OpenGL error|GL_ERROR|failed to create display|EXCEPTION_ACCESS_VIOLATION.*ig\d+icd))",
          opengl_error),
      make_pattern(R"((?i)(?:duplicate|duplicated).*\bmods?\b.*?([A-Za-z0-9_\-]+))", duplicate_mod),
      make_pattern(
          R"((?i)(?:Error|Exception).*(?:loading|parsing|reading).*config.*?([A-Za-z0-9_\-\.]+\.(?:json|toml|cfg|properties)))",
          config_error),
      make_pattern(
          R"((?i)(?:Connection.*(?:refused|timed out|reset)|UnknownHostException|SocketException|ConnectException))",
          network_error),
      make_pattern(
          R"((?i)(?:Failed to load|Could not (?:find|load)|Cannot (?:find|load)|Unable to (?:find|load)).*?(?:Java )?[Cc]lass[:\s]+['"]?([a-zA-Z0-9_.$]+)['"]?)",
          class_load_failed),
      make_pattern(R"((?i)\[KubeJS\].*(?:Error|Exception).*?([a-z_/]+\.js)(?:#(\d+))?)", kubejs_script),
      make_pattern(R"((?i)(?:ClassNotFoundException|NoClassDefFoundError).*?([a-zA-Z0-9_.]+))",
                   class_not_found),
  };
}

}  // namespace corvane::logs
