// SPDX-License-Identifier: MIT
import * as Tabs from "@radix-ui/react-tabs";
import { useEffect, useState } from "react";
import type { SparkPrivacyWarning } from "../../generated/backend";
import { invoke } from "../../lib/bridge";
import { ErrorText } from "../../components/ErrorText";
import { useNavigation } from "../../lib/navigation";
import { dictionaries, languageDisplayName } from "../../i18n";
import { useLanguage, useT } from "../../i18n/language";
import { AccountSettings } from "../accounts/AccountSettings";
import { JavaSettings } from "../java/JavaSettings";
import { useSettings } from "./store";

const tabs = ["account", "general", "interface", "connect", "game", "mods", "data", "privacy"] as const;

function DataList({ title, items }: { title: string; items: string[] }) {
  return (
    <div>
      <p className="text-white/60">{title}</p>
      <ul className="list-disc pl-5">
        {items.map((item) => (
          <li key={item}>{item}</li>
        ))}
      </ul>
    </div>
  );
}

function PrivacyTab() {
  const t = useT();
  const [warning, setWarning] = useState<SparkPrivacyWarning | null>(null);
  const [error, setError] = useState<unknown>(null);
  useEffect(() => {
    invoke("get_spark_privacy_warning").then(setWarning).catch(setError);
  }, []);
  if (error !== null) return <ErrorText error={error} />;
  if (warning === null) return <p>{t("common.loading")}</p>;
  return (
    <section data-testid="profiler-privacy" className="space-y-3">
      <h2 className="text-lg font-semibold">{t("settings.privacy.profilerReports")}</h2>
      <p className="font-medium">{warning.title}</p>
      <p>{warning.message}</p>
      <div className="grid grid-cols-2 gap-4 text-sm">
        <DataList title={t("settings.privacy.uploaded")} items={warning.data_uploaded} />
        <DataList title={t("settings.privacy.notUploaded")} items={warning.data_not_uploaded} />
      </div>
      <p className="text-sm text-white/60">{t("settings.privacy.retention", { count: warning.retention_days })}</p>
    </section>
  );
}

function GeneralTab() {
  const t = useT();
  const language = useLanguage((s) => s.language);
  const setLanguage = useSettings((s) => s.setLanguage);
  const [error, setError] = useState<unknown>(null);
  const change = (value: string) => {
    setError(null);
    setLanguage(value).catch(setError);
  };
  return (
    <section className="max-w-md space-y-2">
      <label htmlFor="settings-language" className="block text-sm text-white/70">
        {t("ui.language")}
      </label>
      <select
        id="settings-language"
        className="w-full rounded border border-white/15 bg-black/30 px-3 py-2 text-sm"
        value={language}
        onChange={(e) => change(e.target.value)}
      >
        {Object.entries(dictionaries).map(([code, dictionary]) => (
          <option key={code} value={code}>
            {languageDisplayName(code, dictionary)}
          </option>
        ))}
      </select>
      {error !== null && <ErrorText error={error} />}
    </section>
  );
}

export function SettingsScreen() {
  const t = useT();
  const tab = useNavigation((s) => s.settingsTab);
  const setTab = useNavigation((s) => s.setSettingsTab);
  return (
    <div className="space-y-4">
      <h1 className="text-xl font-semibold">{t("settings.title")}</h1>
      <Tabs.Root value={tab} onValueChange={setTab}>
        <Tabs.List className="flex gap-1 border-b border-white/10">
          {tabs.map((id) => (
            <Tabs.Trigger
              key={id}
              value={id}
              className="px-3 py-2 text-sm data-[state=active]:border-b-2 data-[state=active]:border-emerald-500"
            >
              {t(`settings.tabs.${id}`)}
            </Tabs.Trigger>
          ))}
        </Tabs.List>
        <Tabs.Content value="account" className="pt-4">
          <AccountSettings />
        </Tabs.Content>
        <Tabs.Content value="general" className="pt-4">
          <GeneralTab />
        </Tabs.Content>
        <Tabs.Content value="game" className="pt-4">
          <JavaSettings />
        </Tabs.Content>
        <Tabs.Content value="privacy" className="pt-4">
          <PrivacyTab />
        </Tabs.Content>
      </Tabs.Root>
    </div>
  );
}
