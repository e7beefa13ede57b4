// SPDX-License-Identifier: MIT
// A question the user answers before something is lost: what will happen,
// a button that does it and one that leaves everything as it is.
import * as Dialog from "@radix-ui/react-dialog";
import type { ReactNode } from "react";
import { useT } from "../i18n/language";

export function ConfirmDialog(props: {
  open: boolean;
  title: string;
  children: ReactNode;
  confirm: string;
  keep?: string;
  danger?: boolean;
  onConfirm: () => void;
  onClose: () => void;
}) {
  const t = useT();
  return (
    <Dialog.Root open={props.open} onOpenChange={(open) => !open && props.onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/60" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 w-[28rem] -translate-x-1/2 -translate-y-1/2 space-y-3 rounded-lg border border-white/10 bg-[#1a1d24] p-5">
          <Dialog.Title className="font-semibold">{props.title}</Dialog.Title>
          <Dialog.Description asChild>
            <div className="space-y-2 text-sm text-white/70">{props.children}</div>
          </Dialog.Description>
          <div className="flex justify-end gap-2 pt-2">
            <Dialog.Close asChild>
              <button className="rounded px-3 py-1.5 text-sm hover:bg-white/10">{props.keep ?? t("common.cancel")}</button>
            </Dialog.Close>
            <button
              className={`rounded px-3 py-1.5 text-sm ${props.danger ? "bg-red-700 hover:bg-red-600" : "bg-emerald-700 hover:bg-emerald-600"}`}
              onClick={() => {
                props.onClose();
                props.onConfirm();
              }}
            >
              {props.confirm}
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
