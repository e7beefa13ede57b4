// SPDX-License-Identifier: MIT
// The top line of a dialog that holds a whole form or screen: its title and
// a button that closes it.
import * as Dialog from "@radix-ui/react-dialog";
import { X } from "lucide-react";
import { useT } from "../i18n/language";

export function DialogHeader({ title, className = "" }: { title: string; className?: string }) {
  const t = useT();
  return (
    <div className={`flex items-center justify-between ${className}`}>
      <Dialog.Title className="text-lg font-semibold">{title}</Dialog.Title>
      <Dialog.Close className="rounded p-1 hover:bg-white/10" aria-label={t("common.close")}>
        <X size={16} />
      </Dialog.Close>
    </div>
  );
}
