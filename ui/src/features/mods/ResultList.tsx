// SPDX-License-Identifier: MIT
// The hits as a virtualised list: only the rows in view are drawn, however
// many pages have come, and nearing the end asks for the next page.
import { useVirtualizer } from "@tanstack/react-virtual";
import { Download, Heart, Loader2, Package } from "lucide-react";
import { useEffect, useRef } from "react";
import { useLocale, useT } from "../../i18n/language";
import { useModSearch, type ModHit } from "./search";

const ROW_HEIGHT = 88;

// A catalogue's category, or a loader among them, in the page's language.
export const categoryText = (t: ReturnType<typeof useT>, category: string) =>
  t(`mods.categories.${category}`, {}, t(`instances.loaders.${category}`, {}, category));
// Rows left below the view when the next page is asked for.
const PREFETCH_ROWS = 5;

export function ModIcon({ url, size }: { url: string | null; size: number }) {
  return url ? (
    <img src={url} alt="" width={size} height={size} className="shrink-0 rounded bg-white/5 object-cover" style={{ width: size, height: size }} />
  ) : (
    <span className="flex shrink-0 items-center justify-center rounded bg-white/5 text-white/30" style={{ width: size, height: size }}>
      <Package size={size / 2} />
    </span>
  );
}

export function Counters({ downloads, follows }: { downloads: number; follows: number }) {
  const t = useT();
  const locale = useLocale();
  const count = (n: number) => new Intl.NumberFormat(locale, { notation: "compact" }).format(n);
  return (
    <span className="flex items-center gap-3 text-xs text-white/50">
      <span className="flex items-center gap-1" title={t("mods.downloads")}>
        <Download size={12} />
        {count(downloads)}
      </span>
      <span className="flex items-center gap-1" title={t("mods.follows")}>
        <Heart size={12} />
        {count(follows)}
      </span>
    </span>
  );
}

function Row({ hit, onOpen }: { hit: ModHit; onOpen: (hit: ModHit) => void }) {
  const t = useT();
  return (
    <button
      data-testid="mod-hit"
      data-slug={hit.slug}
      onClick={() => onOpen(hit)}
      className="flex h-full w-full items-start gap-3 rounded px-3 py-2 text-left hover:bg-white/5"
    >
      <ModIcon url={hit.icon_url} size={48} />
      <span className="min-w-0 flex-1">
        <span className="flex items-baseline gap-2">
          <span className="truncate font-medium">{hit.title}</span>
          {hit.author && <span className="truncate text-xs text-white/50">{t("mods.by", { author: hit.author })}</span>}
        </span>
        <span className="line-clamp-2 text-sm text-white/70">{hit.description}</span>
        <span className="mt-0.5 flex items-center gap-3">
          <Counters downloads={hit.downloads} follows={hit.follows} />
          <span className="truncate text-xs text-white/40">{hit.categories.slice(0, 4).map((c) => categoryText(t, c)).join(" · ")}</span>
        </span>
      </span>
    </button>
  );
}

export function ResultList({ onOpen }: { onOpen: (hit: ModHit) => void }) {
  const t = useT();
  const { results, totalHits, loading, loadMore } = useModSearch();
  const scroller = useRef<HTMLDivElement>(null);
  const more = results.length < totalHits;
  const virtualizer = useVirtualizer({
    count: results.length + (more ? 1 : 0),
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: 4,
  });
  const items = virtualizer.getVirtualItems();
  const last = items.at(-1)?.index ?? -1;
  useEffect(() => {
    if (more && !loading && last >= results.length - PREFETCH_ROWS) void loadMore();
  }, [more, loading, last, results.length, loadMore]);
  return (
    <div ref={scroller} className="min-h-0 flex-1 overflow-auto" data-testid="mod-results" aria-busy={loading}>
      <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
        {items.map((item) => (
          <div
            key={item.key}
            className="absolute left-0 w-full"
            style={{ top: item.start, height: ROW_HEIGHT }}
            data-index={item.index}
          >
            {item.index < results.length ? (
              <Row hit={results[item.index]} onOpen={onOpen} />
            ) : (
              <p className="flex h-full items-center justify-center gap-2 text-sm text-white/50">
                <Loader2 size={14} className="animate-spin" />
                {t("mods.loadingMore")}
              </p>
            )}
          </div>
        ))}
      </div>
    </div>
  );
}
