// SPDX-License-Identifier: MIT
// The window's own title bar: the downloads entry and, in the program's
// window, the window buttons. A plain browser tab has no window of the
// program for them to act on, so it shows none.
import { Minus, Square, X } from "lucide-react";
import { windowAction, type WindowAction } from "../../lib/bridge";
import { formatError } from "../../lib/errors";
import { useT } from "../../i18n/language";
import { DownloadsButton } from "../downloads/DownloadsPanel";

export function TitleBar({ programWindow }: { programWindow: boolean }) {
  const t = useT();
  const action = (name: WindowAction) => () => {
    windowAction(name).catch((e) => console.error(`[TitleBar] ${name} failed:`, formatError(e)));
  };
  return (
    <header className="flex h-9 items-center justify-between border-b border-white/10 bg-black/30 pl-3 select-none">
      <span className="text-sm font-semibold tracking-wide">Corvane</span>
      <div className="flex">
        <DownloadsButton />
        {programWindow && (
          <>
            <button className="px-3 py-2 hover:bg-white/10" aria-label={t("titleBar.minimize")} onClick={action("minimize")}>
              <Minus size={14} />
            </button>
            <button className="px-3 py-2 hover:bg-white/10" aria-label={t("titleBar.maximize")} onClick={action("toggle_maximize")}>
              <Square size={12} />
            </button>
            <button className="px-3 py-2 hover:bg-red-600" aria-label={t("titleBar.close")} onClick={action("close")}>
              <X size={14} />
            </button>
          </>
        )}
      </div>
    </header>
  );
}
