// SPDX-License-Identifier: MIT
import * as Tooltip from "@radix-ui/react-tooltip";
import {
  BookOpen,
  Compass,
  Hammer,
  Home,
  Layers,
  Minus,
  Plus,
  Settings as SettingsIcon,
  Square,
  Users,
  X,
  type LucideIcon,
} from "lucide-react";
import { useEffect, useState } from "react";
import { invoke } from "../../lib/bridge";
import { formatError } from "../../lib/errors";
import { highlighted, useNavigation, type Screen } from "../../lib/navigation";
import { useLanguage, useT } from "../../i18n/language";
import { CreateInstanceDialog } from "../create-instance/CreateInstanceDialog";
import { DownloadsButton, DownloadsPanel } from "../downloads/DownloadsPanel";
import { useDownloads } from "../downloads/store";
import { HomeScreen } from "../instances/HomeScreen";
import { useInstances } from "../instances/store";
import { SettingsScreen } from "../settings/SettingsScreen";
import { useSettings } from "../settings/store";
import { Toaster } from "../toasts/Toaster";

async function showMainWindow() {
  try {
    await invoke("plugin:window|maximize");
    await invoke("plugin:window|show");
  } catch (e) {
    console.error("Failed to show window:", e);
  }
}

function TitleBar() {
  const t = useT();
  const action = (name: string) => () => {
    invoke(`plugin:window|${name}`).catch((e) => console.error(`[TitleBar] ${name} failed:`, formatError(e)));
  };
  return (
    <header className="flex h-9 items-center justify-between border-b border-white/10 bg-black/30 pl-3 select-none">
      <span className="text-sm font-semibold tracking-wide">Corvane</span>
      <div className="flex">
        <DownloadsButton />
        <button className="px-3 py-2 hover:bg-white/10" aria-label={t("titleBar.minimize")} onClick={action("minimize")}>
          <Minus size={14} />
        </button>
        <button className="px-3 py-2 hover:bg-white/10" aria-label={t("titleBar.maximize")} onClick={action("toggle_maximize")}>
          <Square size={12} />
        </button>
        <button className="px-3 py-2 hover:bg-red-600" aria-label={t("titleBar.close")} onClick={action("close")}>
          <X size={14} />
        </button>
      </div>
    </header>
  );
}

const library: [Screen, LucideIcon][] = [
  ["home", Home],
  ["browse", Compass],
  ["builder", Hammer],
  ["collections", Layers],
];
const system: [Screen, LucideIcon][] = [
  ["connect", Users],
  ["docs", BookOpen],
  ["settings", SettingsIcon],
];

function Sidebar() {
  const t = useT();
  const { open, show, setCreating } = useNavigation();
  const current = highlighted(open);
  const item = ([screen, Icon]: [Screen, LucideIcon]) => (
    <Tooltip.Root key={screen}>
      <Tooltip.Trigger asChild>
        <button
          data-screen={screen}
          aria-current={current === screen ? "page" : undefined}
          className={`flex w-full items-center gap-3 rounded px-3 py-2 text-left text-sm ${
            current === screen ? "bg-white/15" : "hover:bg-white/5"
          }`}
          onClick={() => show(screen)}
        >
          <Icon size={16} />
          <span>{t(`sidebar.${screen}`)}</span>
        </button>
      </Tooltip.Trigger>
      <Tooltip.Portal>
        <Tooltip.Content side="right" className="rounded bg-black px-2 py-1 text-xs">
          {t(`sidebar.${screen}`)}
        </Tooltip.Content>
      </Tooltip.Portal>
    </Tooltip.Root>
  );
  return (
    <nav className="flex w-52 flex-col gap-1 border-r border-white/10 p-2">
      <p className="px-3 pt-2 text-xs uppercase text-white/40">{t("sidebar.library")}</p>
      {library.map(item)}
      <p className="px-3 pt-4 text-xs uppercase text-white/40">{t("sidebar.system")}</p>
      {system.map(item)}
      <button
        className="mt-auto flex items-center gap-2 rounded bg-emerald-700 px-3 py-2 text-sm hover:bg-emerald-600"
        onClick={() => setCreating(true)}
      >
        <Plus size={16} />
        {t("sidebar.newInstance")}
      </button>
    </nav>
  );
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

  useEffect(() => {
    loadSettings().then(async () => {
      await Promise.race([
        document.fonts.ready.then(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))),
        new Promise((r) => setTimeout(r, 150)),
      ]);
      setReady(true);
      await showMainWindow();
    });
  }, [loadSettings]);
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
        <TitleBar />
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
