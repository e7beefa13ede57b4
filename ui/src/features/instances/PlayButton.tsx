// SPDX-License-Identifier: MIT
// Play for an instance at rest, Stop for a live one; neither can be pressed
// while the instance changes state, installs or has a command under way.
import { Loader2, Play, Square } from "lucide-react";
import { useT } from "../../i18n/language";
import { canPlay, isChanging, isLive } from "./status";
import { useInstances, type ListedInstance } from "./store";

export function PlayButton({ instance, compact }: { instance: ListedInstance; compact?: boolean }) {
  const t = useT();
  const operating = useInstances((s) => s.operatingInstances.has(instance.id));
  const startInstance = useInstances((s) => s.startInstance);
  const stopInstance = useInstances((s) => s.stopInstance);
  const changing = isChanging(instance.status);
  const stops = isLive(instance.status) && instance.status !== "starting";
  const enabled = !changing && !operating && (stops || canPlay(instance.status));
  const label = t(stops ? "instances.actions.stop" : "instances.actions.start");
  const Icon = changing ? Loader2 : stops ? Square : Play;
  const colour = stops ? "bg-red-800/80 hover:bg-red-700" : "bg-emerald-700 hover:bg-emerald-600";
  return (
    <button
      onClick={() => void (stops ? stopInstance(instance.id) : startInstance(instance.id))}
      disabled={!enabled}
      aria-label={compact ? `${label}: ${instance.name}` : undefined}
      title={compact ? label : undefined}
      data-testid={compact ? "card-play" : "details-play"}
      className={`inline-flex items-center justify-center gap-1.5 rounded text-sm font-medium focus-visible:outline-2 focus-visible:outline-emerald-400 disabled:opacity-50 ${colour} ${
        compact ? "h-8 w-8" : "px-4 py-1.5"
      }`}
    >
      <Icon size={compact ? 15 : 14} className={changing ? "animate-spin" : undefined} />
      {!compact && label}
    </button>
  );
}
