// SPDX-License-Identifier: MIT
// An instance on the home screen: a click selects it, a double click opens
// its settings, and its context menu holds what can be done to it.
import * as ContextMenu from "@radix-ui/react-context-menu";
import { Box, Server } from "lucide-react";
import { useEffect, type ReactNode } from "react";
import { useT } from "../../i18n/language";
import { useNavigation } from "../../lib/navigation";
import { availability, openInstanceFolder } from "./actions";
import { useInstanceDialogs } from "./dialogs";
import { usePictures } from "./pictures";
import { PlayButton } from "./PlayButton";
import { StatusBadge } from "./StatusBadge";
import { useInstances, type ListedInstance } from "./store";

export function loaderText(t: ReturnType<typeof useT>, instance: ListedInstance) {
  const loader = t(`instances.loaders.${instance.loader}`, {}, instance.loader);
  return instance.loader_version ? `${loader} ${instance.loader_version}` : loader;
}

export function InstancePicture({ instance, size }: { instance: ListedInstance; size: number }) {
  const picture = usePictures((s) => s.pictures.get(instance.id));
  const load = usePictures((s) => s.load);
  useEffect(() => void load(instance.id), [instance.id, load]);
  const Icon = instance.instance_type === "server" ? Server : Box;
  if (picture) {
    return <img src={picture} alt="" data-testid="instance-picture" className="shrink-0 rounded object-cover" style={{ width: size, height: size }} />;
  }
  return <Icon size={Math.round(size * 0.6)} className="shrink-0 text-white/60" />;
}

function MenuItem(props: { onSelect: () => void; disabled?: boolean; danger?: boolean; children: ReactNode }) {
  return (
    <ContextMenu.Item
      onSelect={props.onSelect}
      disabled={props.disabled}
      className={`cursor-default rounded px-3 py-1.5 text-sm outline-none data-[disabled]:opacity-40 data-[highlighted]:bg-white/10 ${
        props.danger ? "text-red-300" : ""
      }`}
    >
      {props.children}
    </ContextMenu.Item>
  );
}

export function InstanceCard({ instance, selected }: { instance: ListedInstance; selected: boolean }) {
  const t = useT();
  const { selectInstance, openInstance } = useNavigation();
  const operating = useInstances((s) => s.operatingInstances.has(instance.id));
  const { startInstance, stopInstance } = useInstances();
  const ask = useInstanceDialogs((s) => s.ask);
  const can = availability(instance.status, operating);
  return (
    <ContextMenu.Root>
      <ContextMenu.Trigger asChild>
        <div
          data-testid="instance-card"
          data-instance-id={instance.id}
          className={`relative rounded-lg border transition-colors ${
            selected ? "border-emerald-500/70 bg-white/10" : "border-white/10 bg-white/5 hover:bg-white/10"
          }`}
        >
          <button
            onClick={() => selectInstance(instance.id)}
            onDoubleClick={() => openInstance(instance.id, "settings")}
            aria-pressed={selected}
            className="flex w-full flex-col gap-2 rounded-lg p-4 pr-14 text-left focus-visible:outline-2 focus-visible:outline-emerald-400"
          >
            <span className="flex items-center gap-2 font-medium">
              <InstancePicture instance={instance} size={24} />
              <span className="truncate">{instance.name}</span>
            </span>
            <span className="text-xs text-white/60">
              {instance.version} · {loaderText(t, instance)} · {t(`instances.type.${instance.instance_type}`)}
            </span>
            <StatusBadge status={instance.status} />
          </button>
          <div className="absolute top-1/2 right-3 -translate-y-1/2">
            <PlayButton instance={instance} compact />
          </div>
        </div>
      </ContextMenu.Trigger>
      <ContextMenu.Portal>
        <ContextMenu.Content
          aria-label={instance.name}
          className="z-50 min-w-48 rounded-md border border-white/10 bg-[#1f232b] p-1 shadow-lg"
        >
          <MenuItem disabled={!can.play} onSelect={() => void startInstance(instance.id)}>
            {t("instances.actions.start")}
          </MenuItem>
          <MenuItem disabled={!can.stop} onSelect={() => void stopInstance(instance.id)}>
            {t("instances.actions.stop")}
          </MenuItem>
          <MenuItem onSelect={() => void openInstanceFolder(instance.id)}>{t("instances.actions.openFolder")}</MenuItem>
          <MenuItem onSelect={() => openInstance(instance.id, "settings")}>{t("instances.actions.edit")}</MenuItem>
          <MenuItem disabled={!can.duplicate} onSelect={() => ask("duplicate", instance.id)}>
            {t("instances.actions.duplicate")}
          </MenuItem>
          <ContextMenu.Separator className="my-1 h-px bg-white/10" />
          <MenuItem danger disabled={!can.delete} onSelect={() => ask("delete", instance.id)}>
            {t("instances.actions.delete")}
          </MenuItem>
        </ContextMenu.Content>
      </ContextMenu.Portal>
    </ContextMenu.Root>
  );
}
