// SPDX-License-Identifier: MIT
// The interface language in use and its texts, for every part of the page.
import { create } from "zustand";
import { dictionaries, localeFor, translate, type Params, type TextTree } from "./index";

interface LanguageState {
  language: string;
  texts: TextTree;
}

export const useLanguage = create<LanguageState>(() => ({ language: "ru", texts: dictionaries.ru }));

// A language without a dictionary shows the Russian texts.
export function applyLanguage(language: string) {
  useLanguage.setState({ language, texts: dictionaries[language] ?? dictionaries.ru });
}

export const useLocale = () => localeFor(useLanguage((s) => s.language));

export function useT() {
  const texts = useLanguage((s) => s.texts);
  const locale = useLocale();
  return (key: string, params?: Params, fallback?: string) => translate(texts, locale, key, params, fallback);
}

// Texts for code outside components (stores, toasts).
export function translateNow(key: string, params?: Params, fallback?: string): string {
  const { texts, language } = useLanguage.getState();
  return translate(texts, localeFor(language), key, params, fallback);
}
