// SPDX-License-Identifier: MIT
// The application's frame: start-up, the title bar, the sidebar, the open
// screen and the overlays above it.
import * as Tooltip from "@radix-ui/react-tooltip";
import { useEffect, useState } from "react";
import { hasProgramWindow, windowAction } from "../../lib/bridge";
import { highlighted, useNavigation, type Screen } from "../../lib/navigation";
import { useLanguage, useT } from "../../i18n/language";
import { CreateInstanceDialog } from "../create-instance/CreateInstanceDialog";
import { DownloadsPanel } from "../downloads/DownloadsPanel";
import { useDownloads } from "../downloads/store";
import { HomeScreen } from "../instances/HomeScreen";
import { useInstances } from "../instances/store";
import { SettingsScreen } from "../settings/SettingsScreen";
import { useSettings } from "../settings/store";
import { Toaster } from "../toasts/Toaster";
import { ConnectionBanner } from "./ConnectionBanner";
import { Sidebar } from "./Sidebar";
import { TitleBar } from "./TitleBar";

async function showMainWindow() {
  try {
    await windowAction("maximize");
    await windowAction("show");
  } catch (e) {
    console.error("Failed to show window:", e);
  }
}

// The program's window starts hidden; the page shows it once it can be drawn.
function useProgramWindow() {
  const [programWindow, setProgramWindow] = useState(false);
  useEffect(() => {
    void hasProgramWindow().then(setProgramWindow);
  }, []);
  return programWindow;
}

function ScreenTitle({ screen }: { screen: Screen }) {
  const t = useT();
  return <h1 className="text-xl font-semibold">{t(`${screen}.title`)}</h1>;
}

function Content() {
  const open = useNavigation((s) => s.open);
  const screen = highlighted(open);
  if (screen === "home") {
    return (
      <main className="flex min-w-0 flex-1" data-open-screen={screen}>
        <HomeScreen />
      </main>
    );
  }
  return (
    <main className="flex-1 overflow-auto p-6" data-open-screen={screen}>
      {screen === "settings" ? <SettingsScreen /> : <ScreenTitle screen={screen} />}
    </main>
  );
}

// The shared stores live as long as the page's application does.
function useSharedStores() {
  useEffect(() => {
    useDownloads.getState().start();
    useInstances.getState().start();
    return () => {
      useInstances.getState().stop();
      useDownloads.getState().stop();
    };
  }, []);
}

export function App() {
  const loadSettings = useSettings((s) => s.loadSettings);
  const language = useLanguage((s) => s.language);
  const [ready, setReady] = useState(false);
  const programWindow = useProgramWindow();

  useEffect(() => {
    loadSettings().then(async () => {
      await Promise.race([
        document.fonts.ready.then(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))),
        new Promise((r) => setTimeout(r, 150)),
      ]);
      setReady(true);
    });
  }, [loadSettings]);
  useEffect(() => {
    if (ready && programWindow) void showMainWindow();
  }, [ready, programWindow]);
  useSharedStores();
  const showDownloads = useDownloads((s) => s.showDownloadsPanel);

  useEffect(() => {
    document.documentElement.lang = language;
  }, [language]);

  // Nothing shows before the language is known, so no text changes under the user.
  if (!ready) return null;
  return (
    <Tooltip.Provider delayDuration={400}>
      <div className="flex h-full flex-col">
        <TitleBar programWindow={programWindow} />
        <ConnectionBanner />
        <div className="flex min-h-0 flex-1">
          <Sidebar />
          <Content />
          {showDownloads && <DownloadsPanel />}
        </div>
      </div>
      <CreateInstanceDialog />
      <Toaster />
    </Tooltip.Provider>
  );
}
