// SPDX-License-Identifier: MIT
// The sidebar's account: who the game runs as, a switch to another account,
// and the way to the account settings.
import * as DropdownMenu from "@radix-ui/react-dropdown-menu";
import { Check, ChevronsUpDown, UserRound } from "lucide-react";
import { useEffect } from "react";
import { useT } from "../../i18n/language";
import { useNavigation } from "../../lib/navigation";
import { accountKind } from "./AccountSettings";
import { activeAccount, useAccounts } from "./store";

const itemClass = "flex cursor-default items-center gap-2 rounded px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-white/10";

export function AccountSwitcher() {
  const t = useT();
  const { accounts, load, activate } = useAccounts();
  const openSettings = useNavigation((s) => s.openSettings);
  useEffect(() => void load(), [load]);
  const active = activeAccount(accounts);
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger
        data-testid="account-switcher"
        aria-label={t("accounts.switcher")}
        className="flex w-full items-center gap-2 rounded px-3 py-2 text-left text-sm hover:bg-white/5"
      >
        <UserRound size={16} className="shrink-0" />
        <span className="min-w-0 flex-1">
          <span className="block truncate">{active ? active.username : t("accounts.noneShort")}</span>
          <span className="block truncate text-xs text-white/50">
            {active ? accountKind(t, active) : t("accounts.noneHint")}
          </span>
        </span>
        <ChevronsUpDown size={14} className="text-white/50" />
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content side="right" align="end" className="z-50 min-w-56 rounded-md border border-white/10 bg-[#1f232b] p-1 shadow-lg">
          {accounts.map((account) => (
            <DropdownMenu.Item key={account.id} className={itemClass} onSelect={() => void activate(account.id)}>
              <Check size={14} className={account.is_active ? "" : "invisible"} />
              <span className="flex-1 truncate">{account.username}</span>
              <span className="text-xs text-white/50">{accountKind(t, account)}</span>
            </DropdownMenu.Item>
          ))}
          {accounts.length > 0 && <DropdownMenu.Separator className="my-1 h-px bg-white/10" />}
          <DropdownMenu.Item className={itemClass} onSelect={() => openSettings("account")}>
            {t("accounts.manage")}
          </DropdownMenu.Item>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
