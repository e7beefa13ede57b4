// SPDX-License-Identifier: MIT
import { describe, expect, it } from "vitest";
import { dictionaries, translate, type Params } from "../i18n";
import { formatBytesOf, formatDuration } from "./format";

const tOf = (language: "ru" | "en") => (key: string, params?: Params) => translate(dictionaries[language], language, key, params);

describe("a job's figures in words", () => {
  it.each([
    ["en", 120 * 1024 ** 2, 432 * 1024 ** 2, "120 of 432 MB"],
    ["en", 512, 3.5 * 1024 ** 2, "0 of 3.5 MB"],
    ["en", 1536, 2048, "1.5 of 2 KB"],
    ["ru", 120 * 1024 ** 2, 432 * 1024 ** 2, "120 из 432 МБ"],
    ["ru", 700, 900, "700 из 900 Б"],
  ] as const)("%s bytes %d of %d", (language, done, total, expected) => {
    expect(formatBytesOf(tOf(language), done, total, language)).toBe(expected);
  });

  it.each([
    [0, "0:00"],
    [34.2, "0:35"],
    [725, "12:05"],
    [3729, "1:02:09"],
  ])("%d seconds left read %s", (seconds, expected) => {
    expect(formatDuration(seconds)).toBe(expected);
  });

  it.each([
    ["en", 1, 1, "1 of 1 file"],
    ["en", 1234, 3043, "1,234 of 3,043 files"],
    ["ru", 1234, 3043, "1\u00a0234 из 3\u00a0043 файлов"],
  ] as const)("%s files %d of %d", (language, done, total, expected) => {
    const text = tOf(language)("downloads.filesOf", {
      count: total,
      done: done.toLocaleString(language),
      total: total.toLocaleString(language),
    });
    expect(text).toBe(expected);
  });
});
