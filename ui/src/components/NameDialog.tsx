// SPDX-License-Identifier: MIT
// Asks for a name, proposing one: the name of a new instance sent without
// one, or of a copy.
import * as Dialog from "@radix-ui/react-dialog";
import { useEffect, useRef, useState } from "react";
import { useT } from "../i18n/language";
import { inputClass } from "./fields";

export function NameDialog(props: {
  title: string;
  hint: string;
  label: string;
  confirm: string;
  proposal: string;
  onCreate: (name: string) => void;
  onClose: () => void;
}) {
  const t = useT();
  const [name, setName] = useState(props.proposal);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.select(), []);
  const create = () => name.trim() !== "" && props.onCreate(name.trim());
  return (
    <Dialog.Root open onOpenChange={(open) => !open && props.onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/60" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 w-96 -translate-x-1/2 -translate-y-1/2 space-y-3 rounded-lg border border-white/10 bg-[#1a1d24] p-5">
          <Dialog.Title className="font-semibold">{props.title}</Dialog.Title>
          <Dialog.Description className="text-sm text-white/60">{props.hint}</Dialog.Description>
          <input
            ref={field}
            className={inputClass}
            aria-label={props.label}
            value={name}
            onChange={(e) => setName(e.target.value)}
            onKeyDown={(e) => e.key === "Enter" && create()}
          />
          <div className="flex justify-end gap-2">
            <button className="rounded px-3 py-1.5 text-sm hover:bg-white/10" onClick={props.onClose}>
              {t("common.cancel")}
            </button>
            <button
              className="rounded bg-emerald-700 px-3 py-1.5 text-sm hover:bg-emerald-600 disabled:opacity-50"
              disabled={name.trim() === ""}
              onClick={create}
            >
              {props.confirm}
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
