// SPDX-License-Identifier: MIT
import { Loader2 } from "lucide-react";
import { ErrorText } from "../../components/ErrorText";
import { useT } from "../../i18n/language";
import { useNavigation } from "../../lib/navigation";
import { Details } from "./Details";
import { InstanceCard } from "./InstanceCard";
import { InstanceDialogs } from "./InstanceDialogs";
import { useInstances } from "./store";

export function HomeScreen() {
  const t = useT();
  const { instances, loading, error } = useInstances();
  const selectedInstance = useNavigation((s) => s.selectedInstance);
  const selected = instances.find((i) => i.id === selectedInstance) ?? null;
  return (
    <div className="flex min-h-0 flex-1">
      <div className="flex-1 space-y-4 overflow-auto p-6">
        <div className="flex items-baseline justify-between">
          <h1 className="text-xl font-semibold">{t("instances.title")}</h1>
          <span className="text-sm text-white/50">{t("instances.count", { count: instances.length })}</span>
        </div>
        {error !== null && <ErrorText error={error} testId="instances-error" />}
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
              <InstanceCard key={instance.id} instance={instance} selected={instance.id === selectedInstance} />
            ))}
          </div>
        )}
      </div>
      {/* The pane keeps its place with nothing selected, so the cards do not
          move under the pointer between the two clicks of a double click. */}
      {selected ? (
        <Details instance={selected} />
      ) : (
        instances.length > 0 && (
          <aside className="flex w-96 shrink-0 items-center justify-center border-l border-white/10 p-5 text-center text-sm text-white/40">
            {t("instances.select")}
          </aside>
        )
      )}
      <InstanceDialogs />
    </div>
  );
}
