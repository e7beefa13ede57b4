// SPDX-License-Identifier: MIT
import { useT } from "../../i18n/language";
import type { ShownStatus } from "./status";

const colour: Record<ShownStatus, string> = {
  ready: "bg-white/40",
  installing: "bg-sky-400",
  starting: "bg-amber-400",
  running: "bg-emerald-500",
  stopping: "bg-amber-400",
  restarting: "bg-amber-400",
  error: "bg-red-500",
};

export function StatusBadge({ status }: { status: ShownStatus }) {
  const t = useT();
  return (
    <span className="inline-flex items-center gap-1.5 text-xs text-white/70" data-status={status}>
      <span className={`h-2 w-2 rounded-full ${colour[status]}`} />
      {t(`instances.status.${status}`)}
    </span>
  );
}
