// SPDX-License-Identifier: MIT
// The mod browser: a search of either catalogue with its filters, the hits
// below it, and a hit's project page in their place once one is opened.
import { Loader2, Search } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import type { ProjectDependency } from "../../generated/backend";
import { ErrorText } from "../../components/ErrorText";
import { inputClass } from "../../components/fields";
import { useT } from "../../i18n/language";
import { invoke } from "../../lib/bridge";
import { categories, modLoaders, searchRequest, sorts, sources, type Filters } from "./filters";
import { ProjectPage } from "./ProjectPage";
import { useModProject, type OpenProject } from "./project";
import { ResultList } from "./ResultList";
import { hitProject, useModSearch, type ModHit } from "./search";

// Typing waits this long for the next key before it searches.
const TYPING_PAUSE_MS = 300;

const selectClass = "rounded border border-white/15 bg-black/30 px-2 py-1.5 text-sm";

function Select(props: { label: string; value: string; onChange: (value: string) => void; disabled?: boolean; children: ReactNode }) {
  return (
    <label className="flex flex-col gap-1 text-xs text-white/60">
      {props.label}
      <select
        aria-label={props.label}
        className={selectClass}
        value={props.value}
        disabled={props.disabled}
        onChange={(e) => props.onChange(e.target.value)}
      >
        {props.children}
      </select>
    </label>
  );
}

// The game's released versions for the version filter; the instance's own
// version stays offered when the list cannot be read.
function useReleases(own: string) {
  const [releases, setReleases] = useState<string[]>([]);
  useEffect(() => {
    invoke("fetch_minecraft_versions")
      .then((all) => setReleases(all.filter((v) => v.type === "release").map((v) => v.id)))
      .catch((e) => console.error("Failed to list game versions:", e));
  }, []);
  return releases.includes(own) || own === "" ? releases : [own, ...releases];
}

function FilterBar({ filters, onChange, gameVersions }: { filters: Filters; onChange: (f: Partial<Filters>) => void; gameVersions: string[] }) {
  const t = useT();
  return (
    <div className="space-y-3" data-testid="mod-filters">
      <div className="flex gap-2">
        <div className="relative flex-1">
          <Search size={14} className="absolute top-1/2 left-3 -translate-y-1/2 text-white/40" />
          <input
            className={`${inputClass} pl-8`}
            aria-label={t("mods.search")}
            placeholder={t("mods.searchPlaceholder")}
            value={filters.query}
            onChange={(e) => onChange({ query: e.target.value })}
          />
        </div>
        <div role="radiogroup" aria-label={t("mods.source")} className="flex rounded border border-white/15">
          {sources.map((source) => (
            <button
              key={source}
              type="button"
              role="radio"
              aria-checked={filters.source === source}
              onClick={() => onChange({ source })}
              className={`px-3 text-sm ${filters.source === source ? "bg-emerald-900/50" : "hover:bg-white/5"}`}
            >
              {t(`mods.sources.${source}`)}
            </button>
          ))}
        </div>
      </div>
      <div className="flex flex-wrap items-end gap-3">
        <Select label={t("mods.gameVersion")} value={filters.gameVersion} onChange={(gameVersion) => onChange({ gameVersion })}>
          <option value="">{t("mods.anyVersion")}</option>
          {gameVersions.map((v) => (
            <option key={v} value={v}>
              {v}
            </option>
          ))}
        </Select>
        <Select label={t("mods.loader")} value={filters.loader} onChange={(loader) => onChange({ loader })}>
          <option value="">{t("mods.anyLoader")}</option>
          {modLoaders.map((l) => (
            <option key={l} value={l}>
              {t(`instances.loaders.${l}`)}
            </option>
          ))}
        </Select>
        <Select
          label={t("mods.category")}
          value={filters.source === "modrinth" ? filters.category : ""}
          disabled={filters.source !== "modrinth"}
          onChange={(category) => onChange({ category })}
        >
          <option value="">{t("mods.anyCategory")}</option>
          {categories.map((c) => (
            <option key={c} value={c}>
              {t(`mods.categories.${c}`)}
            </option>
          ))}
        </Select>
        <Select label={t("mods.sort")} value={filters.sort} onChange={(sort) => onChange({ sort: sort as Filters["sort"] })}>
          {sorts.map((s) => (
            <option key={s} value={s}>
              {t(`mods.sorts.${s}`)}
            </option>
          ))}
        </Select>
        {filters.source !== "modrinth" && <p className="pb-2 text-xs text-white/40">{t("mods.categoriesModrinthOnly")}</p>}
      </div>
    </div>
  );
}

function Results({ onOpen }: { onOpen: (hit: ModHit) => void }) {
  const t = useT();
  const { results, totalHits, loading, error } = useModSearch();
  return (
    <>
      <p className="flex items-center gap-2 text-sm text-white/50" role="status" data-testid="mod-total">
        {loading && results.length === 0 ? (
          <>
            <Loader2 size={14} className="animate-spin" />
            {t("mods.searching")}
          </>
        ) : (
          error === null && t("mods.found", { count: totalHits })
        )}
      </p>
      {error !== null && <ErrorText error={error} testId="mod-search-error" />}
      {!loading && error === null && results.length === 0 ? <p className="text-white/60">{t("mods.nothingFound")}</p> : <ResultList onOpen={onOpen} />}
    </>
  );
}

// `gameVersion` and `loader` are the instance's, the filters' first values.
export function ModBrowser({ gameVersion, loader }: { gameVersion: string; loader: string }) {
  const [filters, setFilters] = useState<Filters>({ query: "", source: "modrinth", gameVersion, loader, category: "", sort: "relevance" });
  const gameVersions = useReleases(gameVersion);
  const search = useModSearch((s) => s.search);
  const { project, open, close } = useModProject();
  useEffect(() => {
    const timer = setTimeout(() => void search(searchRequest(filters)), TYPING_PAUSE_MS);
    return () => clearTimeout(timer);
  }, [filters, search]);
  useEffect(() => close, [close]);
  const openProject = (shown: OpenProject) =>
    open(shown, { minecraftVersion: filters.gameVersion || null, loader: filters.loader || null });
  const openHit = (hit: ModHit) => openProject({ ...hitProject(hit), title: hit.title, iconUrl: hit.icon_url });
  // A dependency is in the catalogue of the project that needs it, which
  // names it by slug (Modrinth) or by number (CurseForge).
  const openDependency = (dep: ProjectDependency) =>
    project &&
    openProject({
      key: project.source === "curseforge" ? dep.project_id : dep.slug,
      source: project.source,
      title: dep.name,
      iconUrl: dep.icon_url,
    });
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-3" data-testid="mod-browser">
      {project ? (
        // Another project starts on its description.
        <ProjectPage key={`${project.source}:${project.key}`} onBack={close} onOpenDependency={openDependency} />
      ) : (
        <>
          <FilterBar filters={filters} onChange={(change) => setFilters((f) => ({ ...f, ...change }))} gameVersions={gameVersions} />
          <Results onOpen={openHit} />
        </>
      )}
    </div>
  );
}
