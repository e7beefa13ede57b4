// SPDX-License-Identifier: MIT
// What the page learns from the settings at start-up, and the language
// choice that the settings screen saves.
import { create } from "zustand";
import { invoke } from "../../lib/bridge";
import { applyLanguage } from "../../i18n/language";

interface SettingsState {
  experimentalFeatures: boolean;
  loadSettings: () => Promise<void>;
  setLanguage: (language: string) => Promise<void>;
}

export const useSettings = create<SettingsState>((set) => ({
  experimentalFeatures: false,
  loadSettings: async () => {
    try {
      const settings = await invoke("get_settings");
      applyLanguage(settings.language || "ru");
      set({ experimentalFeatures: settings.experimental_features });
    } catch (e) {
      console.warn("[App] Failed to load startup settings, using defaults:", e);
      applyLanguage("ru");
    }
  },
  // Saved first, so the page never shows a language the back end did not keep.
  setLanguage: async (language) => {
    await invoke("set_interface_language", { language });
    applyLanguage(language);
  },
}));
