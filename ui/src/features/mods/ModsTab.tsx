// SPDX-License-Identifier: MIT
// The instance's mods tab, and the mod browser it opens over the page with
// the instance's game version and loader as the first filters.
import * as Dialog from "@radix-ui/react-dialog";
import { Compass } from "lucide-react";
import { useState } from "react";
import { DialogHeader } from "../../components/DialogHeader";
import { useT } from "../../i18n/language";
import type { ListedInstance } from "../instances/store";
import { ModBrowser } from "./ModBrowser";

export function ModsTab({ instance }: { instance: ListedInstance }) {
  const t = useT();
  const [browsing, setBrowsing] = useState(false);
  return (
    <div className="space-y-3">
      <p className="text-sm text-white/60">{t("mods.tabIntro")}</p>
      <button
        className="inline-flex items-center gap-1.5 rounded bg-emerald-700 px-3 py-1.5 text-sm hover:bg-emerald-600"
        onClick={() => setBrowsing(true)}
      >
        <Compass size={14} />
        {t("mods.browse")}
      </button>
      <Dialog.Root open={browsing} onOpenChange={setBrowsing}>
        <Dialog.Portal>
          <Dialog.Overlay className="fixed inset-0 z-50 bg-black/60" />
          <Dialog.Content
            aria-describedby={undefined}
            className="fixed inset-8 z-50 flex flex-col gap-4 rounded-lg border border-white/10 bg-[#1a1d24] p-5"
          >
            <DialogHeader title={t("mods.browserTitle", { name: instance.name })} />
            <ModBrowser gameVersion={instance.version} loader={instance.loader === "vanilla" ? "" : instance.loader} />
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
    </div>
  );
}
