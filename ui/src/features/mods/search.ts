// SPDX-License-Identifier: MIT
// The catalogue search of the mod browser: one page of hits from Modrinth or
// CurseForge at a time. Scrolling down asks for the next page and appends it;
// a new query, source or filter starts over at the first page. Only the
// answer of the latest request is applied, so a slow answer to an earlier
// query never replaces a newer one.
import { create } from "zustand";
import type { ApiSource, ModSearchHit } from "../../generated/backend";
import { invoke } from "../../lib/bridge";

export type ModSource = ApiSource;
export type ModHit = ModSearchHit;

export interface ModSearchRequest {
  query: string;
  minecraftVersion?: string | null;
  loader?: string | null;
  source?: ModSource;
  limit?: number;
  offset?: number;
  searchMode?: string | null;
  index?: string | null;
  categories?: string[] | null;
}

export const PAGE_SIZE = 20;

// The catalogue a hit came from, and the name the catalogue's other commands
// (wiki, changelog, dependencies) take: a Modrinth project's slug, a
// CurseForge mod's id in decimal. The hit says so itself: the filters may
// have moved to the other catalogue before the new hits came.
export const hitProject = (hit: ModHit): { source: ModSource; key: string } =>
  "id" in hit ? { source: "curseforge", key: String(hit.id) } : { source: "modrinth", key: hit.slug };

interface ModSearchState {
  results: ModHit[];
  loading: boolean;
  error: unknown;
  totalHits: number;
  // The request whose pages are shown, for the next page.
  request: ModSearchRequest | null;
  search: (request: ModSearchRequest) => Promise<void>;
  // The next page of the shown search, once the one before has come.
  loadMore: () => Promise<void>;
}

let latest = 0;

export const useModSearch = create<ModSearchState>((set, get) => ({
  results: [],
  loading: false,
  error: null,
  totalHits: 0,
  request: null,
  search: async (request) => {
    const ticket = ++latest;
    const offset = request.offset ?? 0;
    const categories = request.categories ?? [];
    set({ loading: true, error: null, request, ...(offset === 0 ? { results: [], totalHits: 0 } : {}) });
    try {
      const answer = await invoke("search_mods", {
        params: {
          query: request.query,
          minecraftVersion: request.minecraftVersion ?? null,
          loader: request.loader ?? null,
          source: request.source ?? "modrinth",
          limit: request.limit ?? PAGE_SIZE,
          offset,
          searchMode: request.searchMode ?? null,
          index: request.index ?? null,
          categories: categories.length > 0 ? categories : null,
        },
      });
      if (ticket !== latest) return;
      const results = offset === 0 ? answer.hits : [...get().results, ...answer.hits];
      // An empty later page ends the list even when the total promised more,
      // or scrolling would ask for the same page again and again.
      const totalHits = offset > 0 && answer.hits.length === 0 ? results.length : answer.total_hits;
      set({ results, totalHits, loading: false });
    } catch (e) {
      if (ticket !== latest) return;
      console.error("Failed to search mods:", e);
      set({ results: [], totalHits: 0, error: e, loading: false });
    }
  },
  loadMore: async () => {
    const { request, results, totalHits, loading } = get();
    if (!request || loading || results.length >= totalHits) return;
    await get().search({ ...request, offset: results.length });
  },
}));
