// SPDX-License-Identifier: MIT
// The user-facing record of every error, in Russian and English.
#include <string>
#include <string_view>

#include "corvane/base/error.hpp"

namespace corvane::base {

namespace {

// One text in both languages.
struct Texts {
  std::string_view ru;
  std::string_view en;

  std::string_view pick(Language language) const { return language == Language::Russian ? ru : en; }
};

UserError record(std::string code, std::string title) {
  return UserError{std::move(code), std::move(title), {}, {}};
}

UserError with_hint(UserError user, std::string_view hint) {
  user.hint = std::string(hint);
  return user;
}

UserError with_details(UserError user, std::string details) {
  user.details = std::move(details);
  return user;
}

// A variant with a fixed title and hint in each language.
UserError titled(const LauncherError& e, Language language, Texts title, Texts hint) {
  return with_hint(record(e.code(), std::string(title.pick(language))), hint.pick(language));
}

constexpr Texts kArchiveHint{"Архив может быть повреждён. Попробуйте скачать заново",
                             "The archive may be corrupted. Try downloading it again"};

Texts io_hint(IoErrorKind kind) {
  switch (kind) {
    case IoErrorKind::PermissionDenied:
      return {"Проверьте права доступа к папке приложения",
              "Check access permissions to the application folder"};
    case IoErrorKind::NotFound:
      return {"Файл или папка не найдены. Попробуйте переустановить экземпляр",
              "File or folder not found. Try reinstalling the instance"};
    case IoErrorKind::StorageFull:
      return {"Недостаточно места на диске. Освободите место и попробуйте снова",
              "Insufficient disk space. Free up space and try again"};
    default:
      return {"Проверьте, что папка приложения доступна и не занята другим процессом",
              "Ensure the application folder is accessible and not locked by another process"};
  }
}

UserError io_user_error(const LauncherError& e, Language language) {
  auto kind_text = io_error_kind_text(e.io.kind);
  std::string title = language == Language::Russian ? fmt::format("Ошибка файловой системы: {}", kind_text)
                                                    : fmt::format("Filesystem error: {}", kind_text);
  auto user = with_hint(record(e.code(), std::move(title)), io_hint(e.io.kind).pick(language));
  return with_details(std::move(user), scrub_home_dir(e.io.message));
}

UserError http_user_error(const LauncherError& e, Language language) {
  const HttpError& h = e.http;
  Texts title;
  Texts hint;
  if (h.timeout) {
    title = {"Превышено время ожидания сервера", "Server timeout"};
    hint = {"Проверьте подключение к интернету и попробуйте снова",
            "Check your internet connection and try again"};
  } else if (h.connect) {
    title = {"Не удалось подключиться к серверу", "Failed to connect to server"};
    hint = {"Проверьте подключение к интернету. Возможно, сервер временно недоступен",
            "Check your internet connection. The server might be temporarily unavailable"};
  } else if (h.status == 429) {
    title = {"Превышен лимит запросов", "Rate limit exceeded"};
    hint = {"Подождите минуту и попробуйте снова", "Wait a minute and try again"};
  } else if (h.status == 404) {
    title = {"Ресурс не найден", "Resource not found"};
    hint = {"Возможно, мод или модпак был удалён", "The mod or modpack may have been deleted"};
  } else {
    title = {"Ошибка сети", "Network error"};
    hint = {"Проверьте подключение к интернету", "Check your internet connection"};
  }
  return with_details(titled(e, language, title, hint), h.message);
}

UserError p2p_user_error(const LauncherError& e, Language language) {
  auto has = [&](std::string_view needle) { return e.text.find(needle) != std::string::npos; };
  Texts title;
  Texts hint;
  if (has("not found") || has("timeout") || has("Timeout") || has("no peer")) {
    title = {"Пир не найден", "Peer not found"};
    hint = {
        "Убедитесь, что код введён правильно и оба устройства находятся в одной сети. Также проверьте, что "
        "Corvane Connect включён у друга.",
        "Make sure the code is correct and both devices are on the same network. Also check that Corvane "
        "Connect is enabled on your friend's device."};
  } else if (has("refused") || has("Refused")) {
    title = {"Подключение отклонено", "Connection refused"};
    hint = {
        "Пользователь отклонил запрос на подключение или его настройки приватности не разрешают подключения.",
        "The user rejected the connection request or their privacy settings don't allow connections."};
  } else {
    title = {"Ошибка P2P подключения", "P2P connection error"};
    hint = {"Проверьте, что оба устройства находятся в одной сети и файрвол не блокирует соединение.",
            "Verify both devices are on the same network and the firewall is not blocking the connection."};
  }
  return with_details(titled(e, language, title, hint), e.text);
}

}  // namespace

UserError LauncherError::to_user_error(Language language) const {
  const bool ru = language == Language::Russian;
  switch (kind) {
    case ErrorKind::Database:
      return with_details(
          titled(*this, language, {"Ошибка базы данных", "Database error"},
                 {"Попробуйте перезапустить приложение. Если ошибка повторяется, удалите файл launcher.db",
                  "Try restarting the application. If the error persists, delete the launcher.db file"}),
          scrub_home_dir(text));
    case ErrorKind::Io: return io_user_error(*this, language);
    case ErrorKind::Http: return http_user_error(*this, language);
    case ErrorKind::Json:
      return with_details(titled(*this, language, {"Ошибка обработки данных", "Data processing error"},
                                 {"Возможно, API изменился. Проверьте обновления приложения",
                                  "The API may have changed. Check for application updates"}),
                          text);
    case ErrorKind::Archive:
      return with_details(
          titled(*this, language, {"Ошибка распаковки архива", "Archive extraction error"}, kArchiveHint),
          text);
    case ErrorKind::Zip:
      return with_details(
          titled(*this, language, {"Ошибка работы с ZIP-архивом", "ZIP archive error"}, kArchiveHint), text);
    case ErrorKind::InstanceNotFound:
      return with_hint(record(code(), ru ? fmt::format("Экземпляр '{}' не найден", text)
                                         : fmt::format("Instance '{}' not found", text)),
                       Texts{"Экземпляр мог быть удалён. Обновите список экземпляров",
                             "The instance may have been deleted. Refresh the instance list"}
                           .pick(language));
    case ErrorKind::ModNotFound:
      return with_hint(
          record(code(),
                 ru ? fmt::format("Мод '{}' не найден", text) : fmt::format("Mod '{}' not found", text)),
          Texts{"Проверьте название мода или попробуйте найти его на Modrinth/CurseForge вручную",
                "Check the mod name or try searching manually on Modrinth/CurseForge"}
              .pick(language));
    case ErrorKind::ModAlreadyInstalled:
      return with_hint(record(code(), ru ? fmt::format("Мод '{}' уже установлен", text)
                                         : fmt::format("Mod '{}' is already installed", text)),
                       Texts{"Этот мод уже присутствует в экземпляре. Проверьте список модов",
                             "This mod is already present in the instance. Check the mod list"}
                           .pick(language));
    case ErrorKind::NoCompatibleModVersion:
      return with_hint(
          record(code(),
                 ru ? fmt::format("Мод '{}' не имеет версии для Minecraft {} ({})", text, text2, text3)
                    : fmt::format("Mod '{}' has no version for Minecraft {} ({})", text, text2, text3)),
          ru ? fmt::format(
                   "Попробуйте:\n• Выбрать другую версию Minecraft\n• Поискать альтернативные моды\n• "
                   "Проверить, поддерживает ли мод загрузчик {}",
                   text3)
             : fmt::format(
                   "Try:\n• Choosing a different Minecraft version\n• Looking for alternative mods\n• "
                   "Checking if the mod supports {} loader",
                   text3));
    case ErrorKind::ModDownloadFailed:
      return with_details(
          titled(*this, language, {"Не удалось загрузить файл мода", "Failed to download mod file"},
                 {"Проверьте:\n• Подключение к интернету\n• Свободное место на диске\n• Попробуйте загрузить "
                  "мод позже",
                  "Check:\n• Internet connection\n• Free disk space\n• Try downloading the mod later"}),
          text);
    case ErrorKind::InsufficientDiskSpace:
      return with_hint(
          record(code(), ru ? fmt::format("Недостаточно места на диске: требуется {} МБ, доступно {} МБ",
                                          required, available)
                            : fmt::format("Insufficient disk space: {} MB required, {} MB available",
                                          required, available)),
          Texts{"Освободите место на диске и попробуйте снова", "Free up disk space and try again"}.pick(
              language));
    case ErrorKind::JavaNotFound:
      return with_hint(record(code(), ru ? fmt::format("Java {} не установлена", text)
                                         : fmt::format("Java {} not installed", text)),
                       Texts{"Java будет загружена автоматически при запуске экземпляра",
                             "Java will be downloaded automatically when starting the instance"}
                           .pick(language));
    case ErrorKind::MinecraftVersionNotFound:
      return with_hint(record(code(), ru ? fmt::format("Версия Minecraft {} не найдена", text)
                                         : fmt::format("Minecraft version {} not found", text)),
                       Texts{"Проверьте подключение к интернету. Версия может быть недоступна",
                             "Check your internet connection. The version may be unavailable"}
                           .pick(language));
    case ErrorKind::LoaderVersionNotFound:
      return with_hint(record(code(), ru ? fmt::format("{} не поддерживает Minecraft {}", text, text2)
                                         : fmt::format("{} doesn't support Minecraft {}", text, text2)),
                       Texts{"Попробуйте выбрать другую версию Minecraft или загрузчик",
                             "Try choosing a different Minecraft version or loader"}
                           .pick(language));
    case ErrorKind::InvalidVersion:
      return with_details(
          record(code(),
                 std::string(Texts{"Неверный формат версии", "Invalid version format"}.pick(language))),
          text);
    case ErrorKind::HashMismatch:
      return with_details(
          titled(*this, language, {"Контрольная сумма файла не совпадает", "File hash mismatch"},
                 {"Файл мог быть повреждён при загрузке. Попробуйте скачать заново",
                  "The file may have been corrupted during download. Try downloading again"}),
          ru ? fmt::format("Ожидалось: {}, получено: {}", text, text2)
             : fmt::format("Expected: {}, got: {}", text, text2));
    case ErrorKind::DependencyConflict:
      return with_details(titled(*this, language, {"Конфликт зависимостей", "Dependency conflict"},
                                 {"Попробуйте удалить конфликтующие моды или найти совместимые версии",
                                  "Try removing conflicting mods or finding compatible versions"}),
                          text);
    case ErrorKind::InstanceAlreadyRunning:
      return titled(*this, language, {"Экземпляр уже запущен", "Instance already running"},
                    {"Закройте игру перед повторным запуском", "Close the game before restarting"});
    case ErrorKind::InstanceNotRunning:
      return record(code(),
                    std::string(Texts{"Экземпляр не запущен", "Instance not running"}.pick(language)));
    case ErrorKind::InvalidConfig:
      return with_details(titled(*this, language, {"Некорректная конфигурация", "Invalid configuration"},
                                 {"Проверьте настройки экземпляра", "Check instance settings"}),
                          text);
    case ErrorKind::DownloadFailed:
      return with_details(titled(*this, language, {"Ошибка загрузки", "Download failed"},
                                 {"Проверьте подключение к интернету и попробуйте снова",
                                  "Check your internet connection and try again"}),
                          text);
    case ErrorKind::ApiError:
      return with_details(titled(*this, language, {"Ошибка API", "API error"},
                                 {"Сервис может быть временно недоступен. Попробуйте позже",
                                  "The service may be temporarily unavailable. Try again later"}),
                          text);
    case ErrorKind::Join:
      return with_details(
          record(code(),
                 std::string(Texts{"Ошибка выполнения задачи", "Task execution error"}.pick(language))),
          text);
    case ErrorKind::OperationCancelled:
      return record(code(), std::string(Texts{"Операция отменена", "Operation cancelled"}.pick(language)));
    case ErrorKind::NotFound:
      return with_details(
          record(code(), std::string(Texts{"Ресурс не найден", "Resource not found"}.pick(language))), text);
    case ErrorKind::P2PConnection: return p2p_user_error(*this, language);
    case ErrorKind::Rejected: return record(code(), ru ? text2 : text3);
  }
  return record(code(), display());
}

}  // namespace corvane::base
