// SPDX-License-Identifier: MIT
// The details pane of the selected instance: its state and actions on the
// overview tab, and what can be changed on the settings tab.
import * as Tabs from "@radix-ui/react-tabs";
import { Copy, FolderOpen, RotateCw } from "lucide-react";
import type { ReactNode } from "react";
import { ErrorBox } from "../../components/ErrorText";
import { useLocale, useT } from "../../i18n/language";
import { describeDisplayText } from "../../lib/errors";
import { formatPlaytime } from "../../lib/format";
import { useNavigation, type InstanceTab } from "../../lib/navigation";
import { useDownloads } from "../downloads/store";
import { ModsTab } from "../mods/ModsTab";
import { availability, openInstanceFolder } from "./actions";
import { useInstanceDialogs } from "./dialogs";
import { InstancePicture, loaderText } from "./InstanceCard";
import { PlayButton } from "./PlayButton";
import { SettingsTab } from "./SettingsTab";
import { isLive } from "./status";
import { StatusBadge } from "./StatusBadge";
import { installOperation, useInstances, type ListedInstance } from "./store";

function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <>
      <dt className="text-white/50">{label}</dt>
      <dd className="break-words">{children}</dd>
    </>
  );
}

function Action(props: { onClick: () => void; disabled?: boolean; danger?: boolean; children: ReactNode }) {
  return (
    <button
      onClick={props.onClick}
      disabled={props.disabled}
      className={`inline-flex items-center gap-1.5 rounded px-3 py-1.5 text-sm disabled:opacity-40 ${
        props.danger ? "bg-red-800/70 hover:bg-red-700" : "bg-white/10 hover:bg-white/20"
      }`}
    >
      {props.children}
    </button>
  );
}

// An install's failure in the page's language; a failed Java step leads to
// the Java runtimes of the settings.
function InstallError({ text }: { text: string }) {
  const t = useT();
  const openSettings = useNavigation((s) => s.openSettings);
  const described = describeDisplayText(text, t);
  return (
    <ErrorBox text={{ ...described, title: `${t("instances.details.installError")}: ${described.title}` }} testId="install-error">
      {described.code === "JAVA_NOT_FOUND" && (
        <button className="mt-1 rounded bg-white/10 px-3 py-1 text-sm hover:bg-white/20" onClick={() => openSettings("game")}>
          {t("instances.details.chooseJava")}
        </button>
      )}
    </ErrorBox>
  );
}

function Overview({ instance }: { instance: ListedInstance }) {
  const t = useT();
  const locale = useLocale();
  const operating = useInstances((s) => s.operatingInstances.has(instance.id));
  const repairText = useInstances((s) => s.repairing.get(instance.id));
  const { repairInstance, cancelRepair } = useInstances();
  const cancellingInstall = useDownloads((s) => s.cancelling.has(installOperation(instance.id)));
  const ask = useInstanceDialogs((s) => s.ask);
  const can = availability(instance.status, operating);
  const installing = instance.status === "installing";
  const date = (text: string) => new Date(text).toLocaleString(locale);
  const memory =
    instance.memory_max === null
      ? t("instances.details.memoryDefault")
      : instance.memory_min === null
        ? t("instances.details.memoryUpTo", { max: instance.memory_max })
        : t("instances.details.memoryValue", { min: instance.memory_min, max: instance.memory_max });
  return (
    <div className="space-y-4">
      <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1.5 text-sm">
        <Fact label={t("instances.details.version")}>{instance.version}</Fact>
        <Fact label={t("instances.details.loader")}>{loaderText(t, instance)}</Fact>
        <Fact label={t("instances.details.type")}>{t(`instances.type.${instance.instance_type}`)}</Fact>
        <Fact label={t("instances.details.memory")}>{memory}</Fact>
        <Fact label={t("instances.details.playtime")}>{formatPlaytime(t, instance.total_playtime)}</Fact>
        <Fact label={t("instances.details.lastPlayed")}>
          {instance.last_played ? date(instance.last_played) : t("instances.details.never")}
        </Fact>
        <Fact label={t("instances.details.created")}>{date(instance.created_at)}</Fact>
      </dl>
      {instance.status === "error" && instance.installation_error && <InstallError text={instance.installation_error} />}
      <div className="flex flex-wrap gap-2">
        {installing && !repairText && (
          <Action onClick={() => ask("cancelInstall", instance.id)} disabled={cancellingInstall}>
            {t("instances.actions.cancelInstall")}
          </Action>
        )}
        {repairText ? (
          <Action onClick={() => void cancelRepair(instance.id)}>{t("instances.actions.cancelRepair")}</Action>
        ) : (
          <Action onClick={() => void repairInstance(instance.id)} disabled={!can.delete}>
            {t("instances.actions.repair")}
          </Action>
        )}
        <Action danger disabled={!can.delete} onClick={() => ask("delete", instance.id)}>
          {t("instances.actions.delete")}
        </Action>
      </div>
    </div>
  );
}

export function Details({ instance }: { instance: ListedInstance }) {
  const t = useT();
  const tab = useNavigation((s) => s.instanceTab);
  const setTab = useNavigation((s) => s.setInstanceTab);
  const operating = useInstances((s) => s.operatingInstances.has(instance.id));
  const repairText = useInstances((s) => s.repairing.get(instance.id));
  const relaunchInstance = useInstances((s) => s.relaunchInstance);
  const ask = useInstanceDialogs((s) => s.ask);
  const can = availability(instance.status, operating);
  // A vanilla game takes no mods; a tab it lacks shows the first instead.
  const tabs: InstanceTab[] = instance.loader === "vanilla" ? ["overview", "settings"] : ["overview", "mods", "settings"];
  const shown = tabs.includes(tab) ? tab : tabs[0];
  return (
    <section
      aria-label={instance.name}
      className="flex w-96 shrink-0 flex-col gap-4 overflow-auto border-l border-white/10 p-5"
      data-testid="instance-details"
    >
      <div className="flex items-start gap-3">
        <InstancePicture instance={instance} size={48} />
        <div className="min-w-0">
          <h2 className="text-lg font-semibold break-words">{instance.name}</h2>
          <StatusBadge status={instance.status} />
          {repairText && <p className="mt-1 text-xs text-sky-300">{repairText}</p>}
        </div>
      </div>
      <div className="flex flex-wrap gap-2">
        <PlayButton instance={instance} />
        {instance.status === "running" && (
          <Action onClick={() => void relaunchInstance(instance.id)} disabled={operating}>
            <RotateCw size={14} />
            {t("instances.actions.relaunch")}
          </Action>
        )}
        <Action onClick={() => void openInstanceFolder(instance.id)}>
          <FolderOpen size={14} />
          {t("instances.actions.openFolder")}
        </Action>
        <Action onClick={() => ask("duplicate", instance.id)} disabled={!can.duplicate || isLive(instance.status)}>
          <Copy size={14} />
          {t("instances.actions.duplicate")}
        </Action>
      </div>
      <Tabs.Root value={shown} onValueChange={(value) => setTab(value as InstanceTab)}>
        <Tabs.List className="mb-3 flex gap-1 border-b border-white/10">
          {tabs.map((id) => (
            <Tabs.Trigger
              key={id}
              value={id}
              className="px-3 py-1.5 text-sm data-[state=active]:border-b-2 data-[state=active]:border-emerald-500"
            >
              {t(`instances.tabs.${id}`)}
            </Tabs.Trigger>
          ))}
        </Tabs.List>
        <Tabs.Content value="overview">
          <Overview instance={instance} />
        </Tabs.Content>
        <Tabs.Content value="mods">
          <ModsTab instance={instance} />
        </Tabs.Content>
        <Tabs.Content value="settings">
          <SettingsTab instance={instance} />
        </Tabs.Content>
      </Tabs.Root>
    </section>
  );
}
