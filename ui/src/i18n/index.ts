// SPDX-License-Identifier: MIT
// The built-in dictionaries, the user's overrides merged over them, and t().
import { en } from "./en";
import { ru } from "./ru";

export type Dictionary = typeof ru;
export type TextTree = { [key: string]: string | TextTree };
export type Params = Record<string, string | number>;

export const dictionaries: Record<string, Dictionary> = { ru, en };

const ownNames: Record<string, string> = {
  ru: "Русский",
  en: "English",
  de: "Deutsch",
  fr: "Français",
  es: "Español",
  pt: "Português",
  it: "Italiano",
  ja: "日本語",
  ko: "한국어",
  zh: "中文",
  uk: "Українська",
  pl: "Polski",
};

export function languageDisplayName(code: string, dictionary?: { _meta?: { displayName?: string } }): string {
  const given = dictionary?._meta?.displayName;
  if (typeof given === "string" && given !== "") return given.slice(0, 50);
  return ownNames[code] ?? code.toUpperCase();
}

const skippedKeys = new Set(["__proto__", "constructor", "prototype", "_meta"]);

// Maps merge key by key; any other value replaces.
export function deepMerge(base: TextTree, overrides: unknown): TextTree {
  if (typeof overrides !== "object" || overrides === null || Array.isArray(overrides)) return base;
  const out: TextTree = { ...base };
  for (const [key, value] of Object.entries(overrides as Record<string, unknown>)) {
    if (skippedKeys.has(key)) continue;
    const current = out[key];
    if (typeof value === "object" && value !== null && !Array.isArray(value) && typeof current === "object") {
      out[key] = deepMerge(current, value);
    } else if (typeof value === "string") {
      out[key] = value;
    }
  }
  return out;
}

// The locale used for plurals and formats: the language's own, else "en".
export function localeFor(language: string): string {
  try {
    return Intl.PluralRules.supportedLocalesOf([language]).length > 0 ? language : "en";
  } catch {
    return "en"; // not even a well-formed language tag
  }
}

const formIndex: Record<string, number> = { one: 0, few: 1, many: 2 };
// Making the rules costs far more than asking them: texts with counts are
// drawn on every frame of a download.
const pluralRules = new Map<string, Intl.PluralRules>();

// Forms stand in one text as "one|few|many"; a category without its own form
// (or a missing form) takes the last one.
export function pluralForm(text: string, count: number, locale: string): string {
  const forms = text.split("|");
  let rules = pluralRules.get(locale);
  if (!rules) {
    rules = new Intl.PluralRules(locale);
    pluralRules.set(locale, rules);
  }
  const index = formIndex[rules.select(count)] ?? forms.length - 1;
  return forms[Math.min(index, forms.length - 1)];
}

function lookup(tree: TextTree, key: string): string | undefined {
  let node: string | TextTree | undefined = tree;
  for (const part of key.split(".")) {
    if (typeof node !== "object" || node === null || !Object.hasOwn(node, part)) return undefined;
    node = node[part];
  }
  return typeof node === "string" ? node : undefined;
}

export function translate(tree: TextTree, locale: string, key: string, params: Params = {}, fallback?: string): string {
  let text = lookup(tree, key) ?? fallback ?? key;
  if (typeof params.count === "number" && text.includes("|")) text = pluralForm(text, params.count, locale);
  return text.replace(/\{(\w+)\}/g, (whole, name: string) =>
    Object.hasOwn(params, name) ? String(params[name]) : whole,
  );
}
