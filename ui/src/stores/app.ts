// SPDX-License-Identifier: MIT
// What the page learns at start-up: the interface language and its texts.
import { create } from "zustand";
import { invoke } from "../lib/bridge";
import { dictionaries, localeFor, translate, type Params, type TextTree } from "../i18n";

interface StartupSettings {
  language?: string;
  experimental_features?: boolean;
}

interface AppState {
  language: string;
  texts: TextTree;
  experimentalFeatures: boolean;
  loadSettings: () => Promise<void>;
  setLanguage: (language: string) => Promise<void>;
}

export const useApp = create<AppState>((set) => ({
  language: "ru",
  texts: dictionaries.ru,
  experimentalFeatures: false,
  loadSettings: async () => {
    try {
      const settings = await invoke<StartupSettings>("get_settings");
      const language = settings.language || "ru";
      set({
        language,
        texts: dictionaries[language] ?? dictionaries.ru,
        experimentalFeatures: settings.experimental_features === true,
      });
    } catch (e) {
      console.warn("[App] Failed to load startup settings, using defaults:", e);
      set({ language: "ru", texts: dictionaries.ru });
    }
  },
  // Saved first, so the page never shows a language the back end did not keep.
  setLanguage: async (language) => {
    await invoke("set_interface_language", { language });
    set({ language, texts: dictionaries[language] ?? dictionaries.ru });
  },
}));

export function useT() {
  const texts = useApp((s) => s.texts);
  const language = useApp((s) => s.language);
  const locale = localeFor(language);
  return (key: string, params?: Params, fallback?: string) => translate(texts, locale, key, params, fallback);
}

// Texts for code outside components (stores, toasts).
export function translateNow(key: string, params?: Params, fallback?: string): string {
  const { texts, language } = useApp.getState();
  return translate(texts, localeFor(language), key, params, fallback);
}
