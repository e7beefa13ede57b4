// SPDX-License-Identifier: MIT
// The screens of the library and of the system, the account the game runs
// as, and the way to a new instance.
import * as Tooltip from "@radix-ui/react-tooltip";
import {
  BookOpen,
  Compass,
  Hammer,
  Home,
  Layers,
  Plus,
  Settings as SettingsIcon,
  Users,
  type LucideIcon,
} from "lucide-react";
import { useT } from "../../i18n/language";
import { highlighted, useNavigation, type Screen } from "../../lib/navigation";
import { AccountSwitcher } from "../accounts/AccountSwitcher";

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

export function Sidebar() {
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
      <div className="mt-auto space-y-2">
        <AccountSwitcher />
        <button
          className="flex w-full items-center gap-2 rounded bg-emerald-700 px-3 py-2 text-sm hover:bg-emerald-600"
          onClick={() => setCreating(true)}
        >
          <Plus size={16} />
          {t("sidebar.newInstance")}
        </button>
      </div>
    </nav>
  );
}
