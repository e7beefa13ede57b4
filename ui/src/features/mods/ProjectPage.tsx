// SPDX-License-Identifier: MIT
// One catalogue project: what it is, its pictures, its versions with their
// release notes and the projects it depends on.
import * as Tabs from "@radix-ui/react-tabs";
import { ArrowLeft, Loader2 } from "lucide-react";
import { useState, type ReactNode } from "react";
import type { ChangelogEntry, ModWikiInfo, ProjectDependency, WikiGalleryImage } from "../../generated/backend";
import { ErrorText } from "../../components/ErrorText";
import { useLocale, useT } from "../../i18n/language";
import { formatBytes } from "../../lib/format";
import { useModProject, type Loaded } from "./project";
import { categoryText, Counters, ModIcon } from "./ResultList";

const tabs = ["description", "gallery", "versions", "dependencies"] as const;

function Show<T>({ loaded, testId, children }: { loaded: Loaded<T>; testId: string; children: (value: T) => ReactNode }) {
  const t = useT();
  if (loaded.state === "loading")
    return (
      <p className="flex items-center gap-2 text-sm text-white/60">
        <Loader2 size={14} className="animate-spin" />
        {t("common.loading")}
      </p>
    );
  if (loaded.state === "failed") return <ErrorText error={loaded.error} testId={`${testId}-error`} />;
  return <div data-testid={testId}>{children(loaded.value)}</div>;
}

// Catalogue texts are shown as text: markup from outside is never run.
const plainText = (text: string, html: boolean) =>
  html ? (new DOMParser().parseFromString(text, "text/html").body.textContent ?? "") : text;

function Description({ wiki }: { wiki: ModWikiInfo }) {
  const t = useT();
  return (
    <div className="space-y-3">
      {wiki.categories.length > 0 && (
        <p className="flex flex-wrap gap-1">
          {wiki.categories.map((c) => (
            <span key={c} className="rounded bg-white/10 px-1.5 text-xs">
              {categoryText(t, c)}
            </span>
          ))}
        </p>
      )}
      {wiki.license && <p className="text-xs text-white/50">{t("mods.license", { license: wiki.license.name || wiki.license.id })}</p>}
      <p className="text-sm break-words whitespace-pre-wrap text-white/80">{plainText(wiki.body, wiki.content_format === "html")}</p>
    </div>
  );
}

function Gallery({ images }: { images: WikiGalleryImage[] }) {
  const t = useT();
  const [shown, setShown] = useState<WikiGalleryImage | null>(null);
  if (images.length === 0) return <p className="text-sm text-white/60">{t("mods.noGallery")}</p>;
  return (
    <div className="space-y-3">
      {shown && (
        <figure className="space-y-1">
          <img src={shown.url} alt={shown.title ?? ""} className="max-h-96 w-full rounded object-contain" data-testid="gallery-large" />
          {(shown.title || shown.description) && (
            <figcaption className="text-xs text-white/60">{[shown.title, shown.description].filter(Boolean).join(" — ")}</figcaption>
          )}
        </figure>
      )}
      <div className="grid grid-cols-[repeat(auto-fill,minmax(10rem,1fr))] gap-2">
        {images.map((image) => (
          <button key={image.url} onClick={() => setShown(image)} className="overflow-hidden rounded border border-white/10 hover:border-emerald-500">
            <img src={image.thumb_url ?? image.url} alt={image.title ?? ""} className="aspect-video w-full object-cover" data-testid="gallery-thumb" />
          </button>
        ))}
      </div>
    </div>
  );
}

// CurseForge writes its release notes in HTML.
function Versions({ entries, html }: { entries: ChangelogEntry[]; html: boolean }) {
  const t = useT();
  const locale = useLocale();
  if (entries.length === 0) return <p className="text-sm text-white/60">{t("mods.noVersions")}</p>;
  return (
    <ul className="space-y-2">
      {entries.map((entry) => (
        <li key={entry.id} data-testid="mod-version" className="space-y-1 rounded bg-white/5 px-3 py-2">
          <div className="flex flex-wrap items-baseline gap-2">
            <span className="font-medium">{entry.version_name}</span>
            {entry.version_type && <span className="rounded bg-white/10 px-1.5 text-xs">{t(`mods.versionTypes.${entry.version_type}`, {}, entry.version_type)}</span>}
            <span className="text-xs text-white/50">{new Date(entry.date_published).toLocaleDateString(locale)}</span>
            {entry.file_size > 0 && <span className="text-xs text-white/50">{formatBytes(t, entry.file_size, locale)}</span>}
          </div>
          <p className="text-xs text-white/50">{[...entry.loaders, ...entry.game_versions].join(" · ")}</p>
          {entry.changelog && <p className="text-sm break-words whitespace-pre-wrap text-white/70">{plainText(entry.changelog, html)}</p>}
        </li>
      ))}
    </ul>
  );
}

function Dependencies({ list, onOpen }: { list: ProjectDependency[]; onOpen: (dep: ProjectDependency) => void }) {
  const t = useT();
  if (list.length === 0) return <p className="text-sm text-white/60">{t("mods.noDependencies")}</p>;
  return (
    <ul className="space-y-1">
      {list.map((dep, i) => (
        <li key={`${dep.project_id}-${i}`}>
          <button
            data-testid="mod-dependency"
            onClick={() => onOpen(dep)}
            className="flex w-full items-center gap-3 rounded px-2 py-1.5 text-left hover:bg-white/5"
          >
            <ModIcon url={dep.icon_url} size={32} />
            <span className="flex-1 truncate">{dep.name}</span>
            <span className="rounded bg-white/10 px-1.5 text-xs">{t(`mods.dependencyTypes.${dep.dependency_type}`, {}, dep.dependency_type)}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}

export function ProjectPage({ onBack, onOpenDependency }: { onBack: () => void; onOpenDependency: (dep: ProjectDependency) => void }) {
  const t = useT();
  const { project, wiki, versions, dependencies } = useModProject();
  const [tab, setTab] = useState<(typeof tabs)[number]>("description");
  if (!project) return null;
  const info = wiki.state === "done" ? wiki.value : null;
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-3" data-testid="mod-project">
      <button onClick={onBack} className="inline-flex w-fit items-center gap-1.5 rounded px-2 py-1 text-sm text-white/70 hover:bg-white/10">
        <ArrowLeft size={14} />
        {t("mods.back")}
      </button>
      <div className="flex items-start gap-4">
        <ModIcon url={project.iconUrl} size={64} />
        <div className="min-w-0 flex-1">
          <h2 className="text-lg font-semibold break-words">{info?.mod_name ?? project.title}</h2>
          {info?.author && <p className="text-sm text-white/60">{t("mods.by", { author: info.author })}</p>}
          {info && <Counters downloads={info.downloads} follows={info.followers} />}
        </div>
        <div className="flex flex-col items-end gap-1">
          <button disabled className="rounded bg-emerald-700 px-4 py-1.5 text-sm disabled:opacity-40" aria-describedby="mod-install-note">
            {t("mods.install")}
          </button>
          <p id="mod-install-note" className="max-w-56 text-right text-xs text-white/50">
            {t("mods.installLater")}
          </p>
        </div>
      </div>
      <Tabs.Root value={tab} onValueChange={(value) => setTab(value as typeof tab)} className="flex min-h-0 flex-1 flex-col">
        <Tabs.List className="mb-3 flex gap-1 border-b border-white/10">
          {tabs.map((id) => (
            <Tabs.Trigger key={id} value={id} className="px-3 py-1.5 text-sm data-[state=active]:border-b-2 data-[state=active]:border-emerald-500">
              {t(`mods.tabs.${id}`)}
            </Tabs.Trigger>
          ))}
        </Tabs.List>
        <div className="min-h-0 flex-1 overflow-auto">
          <Tabs.Content value="description">
            <Show loaded={wiki} testId="mod-description">
              {(value) => <Description wiki={value} />}
            </Show>
          </Tabs.Content>
          <Tabs.Content value="gallery">
            <Show loaded={wiki} testId="mod-gallery">
              {(value) => <Gallery images={value.gallery} />}
            </Show>
          </Tabs.Content>
          <Tabs.Content value="versions">
            <Show loaded={versions} testId="mod-versions">
              {(value) => <Versions entries={value} html={project.source === "curseforge"} />}
            </Show>
          </Tabs.Content>
          <Tabs.Content value="dependencies">
            <Show loaded={dependencies} testId="mod-dependencies">
              {(value) => <Dependencies list={value} onOpen={onOpenDependency} />}
            </Show>
          </Tabs.Content>
        </div>
      </Tabs.Root>
    </div>
  );
}
