// SPDX-License-Identifier: MIT
#include "corvane/base/error.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "corvane/base/utils.hpp"

namespace corvane::base {
namespace {

using std::nullopt;
using Opt = std::optional<std::string>;

// Sets or unsets environment variables for one test and restores them after.
class EnvGuard {
 public:
  void set(const char* name, const char* value) {
    remember(name);
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  void remember(const char* name) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? Opt(old) : nullopt);
  }
  std::vector<std::pair<std::string, Opt>> saved_;
};

// Every variant with fixed texts: its code, display text and both renderings.
struct VariantCase {
  const char* name;
  LauncherError error;
  std::string code;
  std::string display;
  std::string ru_title;
  Opt ru_hint;
  std::string en_title;
  Opt en_hint;
  Opt ru_details;
  Opt en_details;
};

std::vector<VariantCase> variant_cases() {
  const std::string archive_ru = "Архив может быть повреждён. Попробуйте скачать заново";
  const std::string archive_en = "The archive may be corrupted. Try downloading it again";
  return {
      {"Database", LauncherError::database(1, "disk I/O error"), "DATABASE_ERROR",
       "Database error: disk I/O error", "Ошибка базы данных",
       "Попробуйте перезапустить приложение. Если ошибка повторяется, удалите файл launcher.db",
       "Database error", "Try restarting the application. If the error persists, delete the launcher.db file",
       "disk I/O error", "disk I/O error"},
      {"Json", LauncherError::json("expected value at line 1 column 1"), "JSON_ERROR",
       "JSON parsing error: expected value at line 1 column 1", "Ошибка обработки данных",
       "Возможно, API изменился. Проверьте обновления приложения", "Data processing error",
       "The API may have changed. Check for application updates", "expected value at line 1 column 1",
       "expected value at line 1 column 1"},
      {"Archive", LauncherError::archive("bad header"), "ARCHIVE_ERROR",
       "Archive extraction error: bad header", "Ошибка распаковки архива", archive_ru,
       "Archive extraction error", archive_en, "bad header", "bad header"},
      {"Zip", LauncherError::zip("invalid Zip archive"), "ZIP_ERROR", "Zip error: invalid Zip archive",
       "Ошибка работы с ZIP-архивом", archive_ru, "ZIP archive error", archive_en, "invalid Zip archive",
       "invalid Zip archive"},
      {"InstanceNotFound", LauncherError::instance_not_found("abc"), "INSTANCE_NOT_FOUND",
       "Instance not found: abc", "Экземпляр 'abc' не найден",
       "Экземпляр мог быть удалён. Обновите список экземпляров", "Instance 'abc' not found",
       "The instance may have been deleted. Refresh the instance list", nullopt, nullopt},
      {"ModNotFound", LauncherError::mod_not_found("sodium"), "MOD_NOT_FOUND", "Mod not found: sodium",
       "Мод 'sodium' не найден",
       "Проверьте название мода или попробуйте найти его на Modrinth/CurseForge вручную",
       "Mod 'sodium' not found", "Check the mod name or try searching manually on Modrinth/CurseForge",
       nullopt, nullopt},
      {"ModAlreadyInstalled", LauncherError::mod_already_installed("Iris"), "MOD_ALREADY_INSTALLED",
       "Mod already installed: Iris", "Мод 'Iris' уже установлен",
       "Этот мод уже присутствует в экземпляре. Проверьте список модов", "Mod 'Iris' is already installed",
       "This mod is already present in the instance. Check the mod list", nullopt, nullopt},
      {"NoCompatibleModVersion", LauncherError::no_compatible_mod_version("JEI", "1.20.1", "fabric"),
       "NO_COMPATIBLE_MOD_VERSION", "No compatible mod version found for Minecraft 1.20.1 with fabric",
       "Мод 'JEI' не имеет версии для Minecraft 1.20.1 (fabric)",
       "Попробуйте:\n• Выбрать другую версию Minecraft\n• Поискать альтернативные моды\n• Проверить, "
       "поддерживает ли мод загрузчик fabric",
       "Mod 'JEI' has no version for Minecraft 1.20.1 (fabric)",
       "Try:\n• Choosing a different Minecraft version\n• Looking for alternative mods\n• Checking if the "
       "mod "
       "supports fabric loader",
       nullopt, nullopt},
      {"ModDownloadFailed", LauncherError::mod_download_failed("status 503"), "MOD_DOWNLOAD_FAILED",
       "Mod file download failed: status 503", "Не удалось загрузить файл мода",
       "Проверьте:\n• Подключение к интернету\n• Свободное место на диске\n• Попробуйте загрузить мод позже",
       "Failed to download mod file",
       "Check:\n• Internet connection\n• Free disk space\n• Try downloading the mod later", "status 503",
       "status 503"},
      {"InsufficientDiskSpace", LauncherError::insufficient_disk_space(500, 20), "INSUFFICIENT_DISK_SPACE",
       "Insufficient disk space: 500 MB required, 20 MB available",
       "Недостаточно места на диске: требуется 500 МБ, доступно 20 МБ",
       "Освободите место на диске и попробуйте снова",
       "Insufficient disk space: 500 MB required, 20 MB available", "Free up disk space and try again",
       nullopt, nullopt},
      {"JavaNotFound", LauncherError::java_not_found("17"), "JAVA_NOT_FOUND",
       "Java installation not found for version: 17", "Java 17 не установлена",
       "Java будет загружена автоматически при запуске экземпляра", "Java 17 not installed",
       "Java will be downloaded automatically when starting the instance", nullopt, nullopt},
      {"MinecraftVersionNotFound", LauncherError::minecraft_version_not_found("1.99"), "MC_VERSION_NOT_FOUND",
       "Minecraft version not found: 1.99", "Версия Minecraft 1.99 не найдена",
       "Проверьте подключение к интернету. Версия может быть недоступна", "Minecraft version 1.99 not found",
       "Check your internet connection. The version may be unavailable", nullopt, nullopt},
      {"LoaderVersionNotFound", LauncherError::loader_version_not_found("Forge", "1.2.5"), "LOADER_NOT_FOUND",
       "Loader version not found: Forge for Minecraft 1.2.5", "Forge не поддерживает Minecraft 1.2.5",
       "Попробуйте выбрать другую версию Minecraft или загрузчик", "Forge doesn't support Minecraft 1.2.5",
       "Try choosing a different Minecraft version or loader", nullopt, nullopt},
      {"InvalidVersion", LauncherError::invalid_version("1..2"), "INVALID_VERSION",
       "Invalid version format: 1..2", "Неверный формат версии", nullopt, "Invalid version format", nullopt,
       "1..2", "1..2"},
      {"HashMismatch", LauncherError::hash_mismatch("aa", "bb"), "HASH_MISMATCH",
       "File hash mismatch: expected aa, got bb", "Контрольная сумма файла не совпадает",
       "Файл мог быть повреждён при загрузке. Попробуйте скачать заново", "File hash mismatch",
       "The file may have been corrupted during download. Try downloading again",
       "Ожидалось: aa, получено: bb", "Expected: aa, got: bb"},
      {"DependencyConflict", LauncherError::dependency_conflict("a vs b"), "DEPENDENCY_CONFLICT",
       "Dependency conflict: a vs b", "Конфликт зависимостей",
       "Попробуйте удалить конфликтующие моды или найти совместимые версии", "Dependency conflict",
       "Try removing conflicting mods or finding compatible versions", "a vs b", "a vs b"},
      {"InstanceAlreadyRunning", LauncherError::instance_already_running(), "INSTANCE_RUNNING",
       "Instance is already running", "Экземпляр уже запущен", "Закройте игру перед повторным запуском",
       "Instance already running", "Close the game before restarting", nullopt, nullopt},
      {"InstanceNotRunning", LauncherError::instance_not_running(), "INSTANCE_NOT_RUNNING",
       "Instance is not running", "Экземпляр не запущен", nullopt, "Instance not running", nullopt, nullopt,
       nullopt},
      {"InvalidConfig", LauncherError::invalid_config("bad memory"), "INVALID_CONFIG",
       "Invalid configuration: bad memory", "Некорректная конфигурация", "Проверьте настройки экземпляра",
       "Invalid configuration", "Check instance settings", "bad memory", "bad memory"},
      {"DownloadFailed", LauncherError::download_failed("reset"), "DOWNLOAD_FAILED", "Download failed: reset",
       "Ошибка загрузки", "Проверьте подключение к интернету и попробуйте снова", "Download failed",
       "Check your internet connection and try again", "reset", "reset"},
      {"ApiError", LauncherError::api_error("quota"), "API_ERROR", "API error: quota", "Ошибка API",
       "Сервис может быть временно недоступен. Попробуйте позже", "API error",
       "The service may be temporarily unavailable. Try again later", "quota", "quota"},
      {"Join", LauncherError::from_join_error("task panicked"), "TASK_ERROR", "Join error: task panicked",
       "Ошибка выполнения задачи", nullopt, "Task execution error", nullopt, "task panicked",
       "task panicked"},
      {"OperationCancelled", LauncherError::operation_cancelled(), "CANCELLED", "Operation cancelled",
       "Операция отменена", nullopt, "Operation cancelled", nullopt, nullopt, nullopt},
      {"NotFound", LauncherError::not_found("world.zip"), "NOT_FOUND", "Not found: world.zip",
       "Ресурс не найден", nullopt, "Resource not found", nullopt, "world.zip", "world.zip"},
      {"Rejected", LauncherError::rejected("INVALID_CODE", "Неверный код", "Invalid code"), "INVALID_CODE",
       "INVALID_CODE: Invalid code", "Неверный код", nullopt, "Invalid code", nullopt, nullopt, nullopt},
      // An empty payload is inserted as it is.
      {"EmptyPayload", LauncherError::mod_not_found(""), "MOD_NOT_FOUND",
       "Mod not found: ", "Мод '' не найден",
       "Проверьте название мода или попробуйте найти его на Modrinth/CurseForge вручную", "Mod '' not found",
       "Check the mod name or try searching manually on Modrinth/CurseForge", nullopt, nullopt},
  };
}

TEST(LauncherError, EveryVariantHasItsCodeDisplayAndBothLanguages) {
  for (const auto& c : variant_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_EQ(fmt::format("{}", c.error), c.display);

    auto ru = c.error.to_user_error(Language::Russian);
    EXPECT_EQ(ru.code, c.code);
    EXPECT_EQ(ru.title, c.ru_title);
    EXPECT_EQ(ru.hint, c.ru_hint);
    EXPECT_EQ(ru.details, c.ru_details);

    auto en = c.error.to_user_error(Language::English);
    EXPECT_EQ(en.code, c.code);
    EXPECT_EQ(en.title, c.en_title);
    EXPECT_EQ(en.hint, c.en_hint);
    EXPECT_EQ(en.details, c.en_details);

    auto def = c.error.to_user_error_default();
    EXPECT_EQ(def.title, c.ru_title);
  }
}

TEST(LauncherError, TheCommandErrorCarriesABoundedDetail) {
  // A feature's refusal carries its title as given; the message is still cut.
  const auto error = LauncherError::rejected("TOO_MUCH", std::string(10'000'000, 'i'), "en");
  const auto object = error.to_command_error();
  EXPECT_EQ(object["code"], "TOO_MUCH");
  const auto message = object["message"].get<std::string>();
  EXPECT_LE(message.size(), 1024u + 3u);
  EXPECT_TRUE(message.ends_with("…")) << message.substr(0, 40);
  const auto details =
      LauncherError::invalid_config(std::string(10'000'000, 'd')).to_command_error()["details"];
  EXPECT_LE(details.get<std::string>().size(), 1024u + 3u);
}

TEST(LauncherError, IdsNamedByAnErrorKeepABoundedEcho) {
  const std::string huge(10'000'000, 'v');
  const std::string kept = std::string(kMaxEchoBytes, 'v') + "…";
  for (const auto& error :
       {LauncherError::instance_not_found(huge), LauncherError::mod_not_found(huge),
        LauncherError::mod_already_installed(huge), LauncherError::java_not_found(huge),
        LauncherError::minecraft_version_not_found(huge), LauncherError::loader_version_not_found(huge, huge),
        LauncherError::no_compatible_mod_version(huge, huge, huge)}) {
    EXPECT_EQ(error.text, kept) << error.code();
    EXPECT_LE(error.display().size(), 3 * kept.size() + 100) << error.code();
  }
  EXPECT_EQ(LauncherError::instance_not_found("abc").display(), "Instance not found: abc");
}

TEST(LauncherError, AnyLanguageValueButZeroIsEnglish) {
  auto e = LauncherError::operation_cancelled();
  EXPECT_EQ(e.to_user_error(static_cast<Language>(7)).title, "Operation cancelled");
  EXPECT_EQ(language_for_code("ru-RU"), Language::Russian);
  EXPECT_EQ(language_for_code("en"), Language::English);
  EXPECT_EQ(language_for_code("uk"), Language::English);
}

TEST(LauncherError, IoTitleNamesTheKindAndTheHintDependsOnIt) {
  EnvGuard env;
  env.set("HOME", nullptr);
  env.set("USERPROFILE", nullptr);
  struct Case {
    IoErrorKind kind;
    std::string kind_text;
    std::string ru_hint;
    std::string en_hint;
  };
  const std::string other_ru = "Проверьте, что папка приложения доступна и не занята другим процессом";
  const std::string other_en =
      "Ensure the application folder is accessible and not locked by another process";
  const std::vector<Case> cases{
      {IoErrorKind::PermissionDenied, "permission denied", "Проверьте права доступа к папке приложения",
       "Check access permissions to the application folder"},
      {IoErrorKind::NotFound, "entity not found",
       "Файл или папка не найдены. Попробуйте переустановить экземпляр",
       "File or folder not found. Try reinstalling the instance"},
      {IoErrorKind::StorageFull, "no storage space",
       "Недостаточно места на диске. Освободите место и попробуйте снова",
       "Insufficient disk space. Free up space and try again"},
      {IoErrorKind::AlreadyExists, "entity already exists", other_ru, other_en},
      {IoErrorKind::FilesystemLoop, "filesystem loop or indirection limit (e.g. symlink loop)", other_ru,
       other_en},
      {IoErrorKind::Uncategorized, "uncategorized error", other_ru, other_en},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind_text);
    auto e = LauncherError::io_error(c.kind, "os text");
    EXPECT_EQ(e.code(), "IO_ERROR");
    EXPECT_EQ(e.display(), "IO error: os text");
    auto ru = e.to_user_error(Language::Russian);
    EXPECT_EQ(ru.title, "Ошибка файловой системы: " + c.kind_text);
    EXPECT_EQ(ru.hint, c.ru_hint);
    EXPECT_EQ(ru.details, "os text");
    auto en = e.to_user_error(Language::English);
    EXPECT_EQ(en.title, "Filesystem error: " + c.kind_text);
    EXPECT_EQ(en.hint, c.en_hint);
    EXPECT_EQ(en.details, "os text");
  }
}

TEST(LauncherError, ErrnoMapsToKindsThatSelectHints) {
  struct Case {
    int err;
    IoErrorKind kind;
  };
  for (auto c : {Case{ENOENT, IoErrorKind::NotFound}, Case{EACCES, IoErrorKind::PermissionDenied},
                 Case{ENOSPC, IoErrorKind::StorageFull}, Case{EEXIST, IoErrorKind::AlreadyExists},
                 Case{EISDIR, IoErrorKind::IsADirectory}, Case{9999, IoErrorKind::Uncategorized}}) {
    SCOPED_TRACE(c.err);
    auto e = LauncherError::from_errno(c.err, "/data/x");
    EXPECT_EQ(e.io.kind, c.kind);
    EXPECT_TRUE(e.io.message.ends_with(": /data/x"));
  }
}

TEST(LauncherError, HttpCasesAreTestedInOrder) {
  struct Case {
    const char* name;
    HttpError http;
    std::string ru_title;
    std::string ru_hint;
    std::string en_title;
    std::string en_hint;
  };
  const std::vector<Case> cases{
      {"timeout beats status",
       {"timed out", 429, true, true},
       "Превышено время ожидания сервера",
       "Проверьте подключение к интернету и попробуйте снова",
       "Server timeout",
       "Check your internet connection and try again"},
      {"connect beats status",
       {"refused", 404, false, true},
       "Не удалось подключиться к серверу",
       "Проверьте подключение к интернету. Возможно, сервер временно недоступен",
       "Failed to connect to server",
       "Check your internet connection. The server might be temporarily unavailable"},
      {"429",
       {"too many", 429, false, false},
       "Превышен лимит запросов",
       "Подождите минуту и попробуйте снова",
       "Rate limit exceeded",
       "Wait a minute and try again"},
      {"404",
       {"gone", 404, false, false},
       "Ресурс не найден",
       "Возможно, мод или модпак был удалён",
       "Resource not found",
       "The mod or modpack may have been deleted"},
      {"500",
       {"server", 500, false, false},
       "Ошибка сети",
       "Проверьте подключение к интернету",
       "Network error",
       "Check your internet connection"},
      {"no status",
       {"tls", nullopt, false, false},
       "Ошибка сети",
       "Проверьте подключение к интернету",
       "Network error",
       "Check your internet connection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = LauncherError::http_error(c.http);
    EXPECT_EQ(e.code(), "HTTP_ERROR");
    EXPECT_EQ(e.display(), "HTTP request failed: " + c.http.message);
    auto ru = e.to_user_error(Language::Russian);
    EXPECT_EQ(ru.title, c.ru_title);
    EXPECT_EQ(ru.hint, c.ru_hint);
    EXPECT_EQ(ru.details, c.http.message);
    auto en = e.to_user_error(Language::English);
    EXPECT_EQ(en.title, c.en_title);
    EXPECT_EQ(en.hint, c.en_hint);
    EXPECT_EQ(en.details, c.http.message);
  }
}

TEST(LauncherError, P2PCaseIsChosenByCaseSensitiveSubstrings) {
  struct Texts {
    std::string ru_title, ru_hint, en_title, en_hint;
  };
  const Texts peer{
      "Пир не найден",
      "Убедитесь, что код введён правильно и оба устройства находятся в одной сети. Также проверьте, "
      "что Corvane Connect включён у друга.",
      "Peer not found",
      "Make sure the code is correct and both devices are on the same network. Also check that "
      "Corvane Connect is enabled on your friend's device."};
  const Texts refused{
      "Подключение отклонено",
      "Пользователь отклонил запрос на подключение или его настройки приватности не разрешают подключения.",
      "Connection refused",
      "The user rejected the connection request or their privacy settings don't allow connections."};
  const Texts other{
      "Ошибка P2P подключения",
      "Проверьте, что оба устройства находятся в одной сети и файрвол не блокирует соединение.",
      "P2P connection error",
      "Verify both devices are on the same network and the firewall is not blocking the connection."};
  struct Case {
    std::string text;
    const Texts* expected;
  };
  const std::vector<Case> cases{
      {"peer not found", &peer},
      {"connect timeout", &peer},
      {"Timeout after 5s", &peer},
      {"no peer answered", &peer},
      {"no peer; refused", &peer},
      {"connection refused", &refused},
      {"Refused by user", &refused},
      {"TIMEOUT", &other},
      {"NOT FOUND", &other},
      {"REFUSED", &other},
      {"", &other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto e = LauncherError::p2p_connection(c.text);
    EXPECT_EQ(e.code(), "P2P_CONNECTION_ERROR");
    EXPECT_EQ(e.display(), "P2P connection error: " + c.text);
    auto ru = e.to_user_error(Language::Russian);
    auto en = e.to_user_error(Language::English);
    EXPECT_EQ(ru.title, c.expected->ru_title);
    EXPECT_EQ(ru.hint, c.expected->ru_hint);
    EXPECT_EQ(en.title, c.expected->en_title);
    EXPECT_EQ(en.hint, c.expected->en_hint);
    EXPECT_EQ(ru.details, c.text);
    EXPECT_EQ(en.details, c.text);
  }
}

TEST(ScrubHomeDir, ReplacesHomeThenUserProfileExactly) {
  struct Case {
    const char* name;
    const char* home;
    const char* userprofile;
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"userprofile twice", nullptr, "C:\\Users\\ann", "C:\\Users\\ann\\a and C:\\Users\\ann\\b",
       "~\\a and ~\\b"},
      {"both unset", nullptr, nullptr, "/home/ann/x", "/home/ann/x"},
      {"both empty", "", "", "/home/ann/x", "/home/ann/x"},
      {"home first", "/home/ann", "/home", "/home/ann/x /home/bob", "~/x ~/bob"},
      {"case sensitive", "/home/ann", nullptr, "/HOME/ANN/x", "/HOME/ANN/x"},
      {"separators not normalised", nullptr, "C:\\Users\\ann", "C:/Users/ann/x", "C:/Users/ann/x"},
      {"not UTF-8", "/home/\xff", nullptr, "/home/\xff/x", "/home/\xff/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvGuard env;
    env.set("HOME", c.home);
    env.set("USERPROFILE", c.userprofile);
    EXPECT_EQ(scrub_home_dir(c.text), c.expected);
  }
}

TEST(ScrubHomeDir, OnlyDatabaseAndIoDetailsAreScrubbed) {
  EnvGuard env;
  env.set("HOME", "/home/ann");
  env.set("USERPROFILE", nullptr);
  EXPECT_EQ(LauncherError::database(14, "unable to open /home/ann/db").to_user_error_default().details,
            "unable to open ~/db");
  auto io = LauncherError::io_error(IoErrorKind::NotFound, "No such file: /home/ann/f");
  EXPECT_EQ(io.to_user_error_default().details, "No such file: ~/f");
  EXPECT_EQ(io.display(), "IO error: No such file: /home/ann/f");
  EXPECT_EQ(LauncherError::json("/home/ann/x.json").to_user_error_default().details, "/home/ann/x.json");
  EXPECT_EQ(LauncherError::archive("/home/ann/a.zip").to_user_error_default().details, "/home/ann/a.zip");
  EXPECT_EQ(LauncherError::instance_not_found("/home/ann").to_user_error_default().title,
            "Экземпляр '/home/ann' не найден");
}

TEST(CommandError, HasAllFourKeysWithNullsForAbsentParts) {
  struct Case {
    const char* name;
    LauncherError error;
    nlohmann::json expected;
  };
  const std::vector<Case> cases{
      {"rejected",
       LauncherError::rejected("INVALID_CODE", "Код неверен", "Code is wrong"),
       {{"code", "INVALID_CODE"},
        {"message", "Код неверен"},
        {"recovery_hint", nullptr},
        {"details", nullptr}}},
      {"cancelled",
       LauncherError::operation_cancelled(),
       {{"code", "CANCELLED"},
        {"message", "Операция отменена"},
        {"recovery_hint", nullptr},
        {"details", nullptr}}},
      {"instance not found",
       LauncherError::instance_not_found("abc"),
       {{"code", "INSTANCE_NOT_FOUND"},
        {"message", "Экземпляр 'abc' не найден"},
        {"recovery_hint", "Экземпляр мог быть удалён. Обновите список экземпляров"},
        {"details", nullptr}}},
      {"with details",
       LauncherError::download_failed("reset"),
       {{"code", "DOWNLOAD_FAILED"},
        {"message", "Ошибка загрузки"},
        {"recovery_hint", "Проверьте подключение к интернету и попробуйте снова"},
        {"details", "reset"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto j = c.error.to_command_error();
    EXPECT_EQ(j, c.expected);
    EXPECT_EQ(j.size(), 4u);
  }
}

TEST(CommandError, UnwritablePayloadBecomesTheWritersFailureText) {
  auto j = LauncherError::not_found("bad \xff byte").to_command_error();
  ASSERT_TRUE(j.is_string());
  EXPECT_NE(j.get<std::string>().find("UTF-8"), std::string::npos);
  EXPECT_NO_THROW((void)j.dump());
}

}  // namespace
}  // namespace corvane::base
