// SPDX-License-Identifier: MIT
import { Box, Loader2, Play, RotateCw, Server, Square } from "lucide-react";
import { type ReactNode } from "react";
import { formatPlaytime } from "../../lib/format";
import { useLocale, useT } from "../../i18n/language";
import { useDownloads } from "../downloads/store";
import { useInstances, type ListedInstance } from "./store";
import { useNavigation } from "../../lib/navigation";

const statusColour: Record<string, string> = {
  running: "bg-emerald-500",
  starting: "bg-amber-400",
  stopping: "bg-amber-400",
  installing: "bg-sky-400",
  error: "bg-red-500",
  crashed: "bg-red-500",
};

function StatusBadge({ status }: { status: string }) {
  const t = useT();
  return (
    <span className="inline-flex items-center gap-1.5 text-xs text-white/70" data-status={status}>
      <span className={`h-2 w-2 rounded-full ${statusColour[status] ?? "bg-white/40"}`} />
      {t(`instances.status.${status}`, {}, status)}
    </span>
  );
}

function loaderText(t: ReturnType<typeof useT>, instance: ListedInstance) {
  const loader = t(`instances.loaders.${instance.loader}`, {}, instance.loader);
  return instance.loader_version ? `${loader} ${instance.loader_version}` : loader;
}

const changingStatuses = ["starting", "stopping", "restarting"];

// Play for an instance at rest, Stop for a live one; neither can be pressed
// while the instance changes state, installs or has an operation running.
function PlayButton({ instance, compact }: { instance: ListedInstance; compact?: boolean }) {
  const t = useT();
  const { operatingInstances, startInstance, stopInstance } = useInstances();
  const changing = changingStatuses.includes(instance.status);
  const stops = instance.status === "running" || (changing && instance.status !== "starting");
  const enabled =
    !changing && !operatingInstances.has(instance.id) && !["installing", "creating"].includes(instance.status);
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

function InstanceCard({ instance, selected, onSelect }: { instance: ListedInstance; selected: boolean; onSelect: () => void }) {
  const t = useT();
  const Icon = instance.instance_type === "server" ? Server : Box;
  return (
    <div
      data-testid="instance-card"
      data-instance-id={instance.id}
      className={`relative rounded-lg border transition-colors ${
        selected ? "border-emerald-500/70 bg-white/10" : "border-white/10 bg-white/5 hover:bg-white/10"
      }`}
    >
      <button
        onClick={onSelect}
        aria-pressed={selected}
        className="flex w-full flex-col gap-2 rounded-lg p-4 pr-14 text-left focus-visible:outline-2 focus-visible:outline-emerald-400"
      >
        <span className="flex items-center gap-2 font-medium">
          <Icon size={16} className="shrink-0 text-white/60" />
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
  );
}

function Field({ label, children }: { label: string; children: ReactNode }) {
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
      className={`rounded px-3 py-1.5 text-sm disabled:opacity-40 ${
        props.danger ? "bg-red-800/70 hover:bg-red-700" : "bg-white/10 hover:bg-white/20"
      }`}
    >
      {props.children}
    </button>
  );
}

function Details({ instance }: { instance: ListedInstance }) {
  const t = useT();
  const locale = useLocale();
  const { operatingInstances, repairing, repairInstance, cancelRepair, deleteInstance, relaunchInstance } =
    useInstances();
  const { cancelDownload, isCancelling } = useDownloads();
  const busy = operatingInstances.has(instance.id);
  const repairText = repairing.get(instance.id);
  const installing = instance.status === "installing";
  const running = instance.status === "running";
  const live = running || changingStatuses.includes(instance.status);
  const installOperation = `instance-install-${instance.id}`;
  const date = (text: string) => new Date(text).toLocaleString(locale);
  const memory =
    instance.memory_max === null
      ? t("instances.details.memoryDefault")
      : t("instances.details.memoryValue", { min: instance.memory_min ?? "—", max: instance.memory_max });
  return (
    <section
      aria-label={instance.name}
      className="flex w-80 shrink-0 flex-col gap-4 border-l border-white/10 p-5"
      data-testid="instance-details"
    >
      <div>
        <h2 className="text-lg font-semibold break-words">{instance.name}</h2>
        <StatusBadge status={instance.status} />
        {repairText && <p className="mt-1 text-xs text-sky-300">{repairText}</p>}
      </div>
      <div className="flex flex-wrap gap-2">
        <PlayButton instance={instance} />
        {running && (
          <Action onClick={() => void relaunchInstance(instance.id)} disabled={busy}>
            <span className="inline-flex items-center gap-1.5">
              <RotateCw size={14} />
              {t("instances.actions.relaunch")}
            </span>
          </Action>
        )}
      </div>
      <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1.5 text-sm">
        <Field label={t("instances.details.version")}>{instance.version}</Field>
        <Field label={t("instances.details.loader")}>{loaderText(t, instance)}</Field>
        <Field label={t("instances.details.type")}>{t(`instances.type.${instance.instance_type}`)}</Field>
        <Field label={t("instances.details.memory")}>{memory}</Field>
        <Field label={t("instances.details.playtime")}>{formatPlaytime(t, instance.total_playtime)}</Field>
        <Field label={t("instances.details.lastPlayed")}>
          {instance.last_played ? date(instance.last_played) : t("instances.details.never")}
        </Field>
        <Field label={t("instances.details.created")}>{date(instance.created_at)}</Field>
      </dl>
      {instance.status === "error" && instance.installation_error && (
        <p role="alert" className="rounded bg-red-900/40 p-2 text-sm text-red-200">
          {t("instances.details.installError")}: {instance.installation_error}
        </p>
      )}
      <div className="flex flex-wrap gap-2">
        {installing && !repairText && (
          <Action onClick={() => void cancelDownload(installOperation)} disabled={isCancelling(installOperation)}>
            {t("instances.actions.cancelInstall")}
          </Action>
        )}
        {repairText ? (
          <Action onClick={() => void cancelRepair(instance.id)}>{t("instances.actions.cancelRepair")}</Action>
        ) : (
          <Action onClick={() => void repairInstance(instance.id)} disabled={busy || installing || live}>
            {t("instances.actions.repair")}
          </Action>
        )}
        <Action
          danger
          disabled={busy || installing || live}
          onClick={() => {
            if (confirm(t("instances.actions.confirmDelete", { name: instance.name }))) void deleteInstance(instance.id);
          }}
        >
          {t("instances.actions.delete")}
        </Action>
      </div>
    </section>
  );
}

export function HomeScreen() {
  const t = useT();
  const { instances, loading, error } = useInstances();
  const { selectedInstance, selectInstance } = useNavigation();
  const selected = instances.find((i) => i.id === selectedInstance) ?? null;
  return (
    <div className="flex min-h-0 flex-1">
      <div className="flex-1 space-y-4 overflow-auto p-6">
        <div className="flex items-baseline justify-between">
          <h1 className="text-xl font-semibold">{t("instances.title")}</h1>
          <span className="text-sm text-white/50">{t("instances.count", { count: instances.length })}</span>
        </div>
        {error !== null && (
          <p role="alert" data-testid="instances-error" className="rounded bg-red-900/40 p-3 text-sm text-red-200">
            {error}
          </p>
        )}
        {loading && instances.length === 0 ? (
          <p className="flex items-center gap-2 text-white/60">
            <Loader2 size={16} className="animate-spin" />
            {t("common.loading")}
          </p>
        ) : instances.length === 0 ? (
          <p className="text-white/60">{t("instances.empty")}</p>
        ) : (
          <div className="grid grid-cols-[repeat(auto-fill,minmax(14rem,1fr))] gap-3">
            {instances.map((instance) => (
              <InstanceCard
                key={instance.id}
                instance={instance}
                selected={instance.id === selectedInstance}
                onSelect={() => selectInstance(instance.id)}
              />
            ))}
          </div>
        )}
        {instances.length > 0 && selected === null && <p className="text-sm text-white/40">{t("instances.select")}</p>}
      </div>
      {selected && <Details instance={selected} />}
    </div>
  );
}
