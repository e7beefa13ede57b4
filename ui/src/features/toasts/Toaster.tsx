// SPDX-License-Identifier: MIT
import { X } from "lucide-react";
import { useT } from "../../i18n/language";
import { useToasts, type ToastKind } from "./store";

const colours: Record<ToastKind, string> = {
  info: "border-sky-500/60",
  success: "border-emerald-500/60",
  warning: "border-amber-500/60",
  error: "border-red-500/60",
};

export function Toaster() {
  const t = useT();
  const { toasts, dismiss } = useToasts();
  return (
    <div className="fixed right-4 bottom-4 z-50 flex w-80 flex-col gap-2" aria-live="polite">
      {toasts.map((toast) => (
        <div
          key={toast.id}
          role={toast.kind === "error" ? "alert" : "status"}
          className={`flex gap-2 rounded border-l-4 bg-[#1f232b] p-3 text-sm shadow-lg ${colours[toast.kind]}`}
        >
          <div className="min-w-0 flex-1 [overflow-wrap:anywhere]">
            <p className="font-medium">{toast.title}</p>
            {toast.text && <p className="text-white/70">{toast.text}</p>}
          </div>
          <button aria-label={t("common.close")} onClick={() => dismiss(toast.id)} className="self-start">
            <X size={14} />
          </button>
        </div>
      ))}
    </div>
  );
}
