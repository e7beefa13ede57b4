// SPDX-License-Identifier: MIT
import { describe, expect, it } from "vitest";
import { dictionaries, translate, type TextTree } from "../i18n";
import { describeDisplayText, describeError, formatError, isCancelled, knownErrorCodes } from "./errors";

const inLanguage = (language: "ru" | "en") => (key: string, params?: Record<string, string | number>, fallback?: string) =>
  translate(dictionaries[language] as TextTree, language, key, params, fallback);
const ru = inLanguage("ru");
const en = inLanguage("en");

// As the back end sends them: always in Russian.
const backEnd = (code: string, message: string, hint: string | null, details: string | null = null) => ({
  code,
  message,
  recovery_hint: hint,
  details,
});

describe("command errors read in the page's language", () => {
  it.each([
    [backEnd("INSTANCE_NOT_FOUND", "Экземпляр 'a1' не найден", "Экземпляр мог быть удалён"), "Instance not found. It may have been deleted. Refresh the instance list", "Сборка не найдена. Сборка могла быть удалена. Обновите список сборок"],
    [backEnd("JAVA_NOT_FOUND", "Java 17 не установлена", "Java будет загружена автоматически"), "Java not found. Pick a Java runtime in Settings → Game or download one there", "Java не установлена. Выберите среду Java в Настройках → Игра или загрузите её там"],
    [backEnd("INSTANCE_NOT_RUNNING", "Экземпляр не запущен", null), "The instance is not running", "Сборка не запущена"],
    // A code the page does not know keeps the back end's words.
    [backEnd("SERVER_PORT_TAKEN", "Порт 25565 занят", "Выберите другой порт"), "Порт 25565 занят. Выберите другой порт", "Порт 25565 занят. Выберите другой порт"],
    [backEnd("SERVER_PORT_TAKEN", "Порт 25565 занят", ""), "Порт 25565 занят", "Порт 25565 занят"],
  ])("%j", (error, english, russian) => {
    expect(formatError(error, en)).toBe(english);
    expect(formatError(error, ru)).toBe(russian);
  });

  it("keeps the back end's particulars beside the page's texts", () => {
    const error = backEnd("IO_ERROR", "Ошибка файловой системы: permission denied", "Проверьте права", "Permission denied: ~/x");
    expect(describeError(error, en)).toEqual({
      code: "IO_ERROR",
      title: "Could not read or write a file",
      hint: "Make sure Corvane’s folder is accessible and no other program is using it",
      details: "Permission denied: ~/x",
    });
  });

  it("every code of the back end's shared error has a title in both languages", () => {
    for (const code of knownErrorCodes) {
      for (const t of [ru, en]) {
        expect(t(`errors.codes.${code}.title`, {}, "")).not.toBe("");
      }
    }
  });

  it.each([
    [{ details: "подробности", code: "X" }, "подробности"],
    [{ code: "X" }, "X"],
    [{ other: 1 }, '{"other":1}'],
    ["Command get_settings not found", "Command get_settings not found"],
  ])("anything else reads as its own text: %j", (error, expected) => {
    expect(formatError(error, en)).toBe(expected);
  });

  it.each([{}, null, undefined])("nothing to read is an unknown error in the page's language: %j", (error) => {
    expect(formatError(error, en)).toBe("Unknown error");
    expect(formatError(error, ru)).toBe("Неизвестная ошибка");
  });

  it("recognises a cancellation", () => {
    expect(isCancelled(backEnd("CANCELLED", "Операция отменена", null))).toBe(true);
    expect(isCancelled("CANCELLED")).toBe(false);
  });
});

describe("an install's failure text", () => {
  it.each([
    ["Java installation not found for version: Failed to download Java 17 — check", "JAVA_NOT_FOUND", "Java not found", "Failed to download Java 17 — check"],
    ["HTTP request failed: connection refused", "HTTP_ERROR", "Network error", "connection refused"],
    ["Instance is already running", "INSTANCE_RUNNING", "The instance is already running", null],
    ["Invalid configuration: Не удалось скопировать server.jar", "INVALID_CONFIG", "Invalid settings", "Не удалось скопировать server.jar"],
    ["Something nobody wrote down", null, "Something nobody wrote down", null],
  ])("%s", (text, code, title, details) => {
    expect(describeDisplayText(text, en)).toMatchObject({ code, title, details });
  });
});
