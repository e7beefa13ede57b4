// SPDX-License-Identifier: MIT
// A stand-in for the two mod catalogues on 127.0.0.1, answering in their own
// shapes: Modrinth's search, projects, project batches and version lists, and
// CurseForge's search, mods, mod batches, files and release notes. Each holds
// more mods than one page of hits, so scrolling has pages to fetch; searches
// honour the query, the game version, the loader, the category and the sort;
// one query makes Modrinth's search fail.
// Pictures are data addresses, so the page loads none from anywhere.
import { createServer } from "node:http";

export const gameVersion = "1.20.1";
export const pageSize = 20;
// The Modrinth search fails for this query.
export const brokenQuery = "broken";

const svg = (colour, text) =>
  `data:image/svg+xml,${encodeURIComponent(
    `<svg xmlns="http://www.w3.org/2000/svg" width="160" height="90"><rect width="160" height="90" fill="${colour}"/><text x="80" y="52" font-size="20" text-anchor="middle" fill="white">${text}</text></svg>`,
  )}`;
const colours = ["#2f855a", "#2b6cb0", "#9b2c2c", "#6b46c1", "#b7791f"];
const kinds = ["optimization", "technology", "magic", "utility", "worldgen"];
const words = ["Swift", "Gear", "Rune", "Handy", "Terra"];

// The library most of the fixture's mods depend on.
export const library = { slug: "fixture-core", title: "Fixture Core", description: "Shared code of the fixture's mods." };
// 45 mods: two and a bit pages; every third one is for Forge as well.
export const mods = Array.from({ length: 45 }, (_, i) => {
  const n = String(i + 1).padStart(2, "0");
  const kind = i % kinds.length;
  return {
    number: i + 1,
    slug: `${words[kind].toLowerCase()}-mod-${n}`,
    title: `${words[kind]} Mod ${n}`,
    description: `A ${kinds[kind]} mod, number ${n} of the fixture.`,
    category: kinds[kind],
    loaders: i % 3 === 0 ? ["fabric", "forge"] : ["fabric"],
    gameVersions: i % 4 === 3 ? ["1.19.4"] : [gameVersion, "1.19.4"],
    downloads: 1_000_000 - i * 20_000,
    follows: 500 + ((i * 37) % 400),
    date: `2024-${String((i % 12) + 1).padStart(2, "0")}-10T12:00:00Z`,
    icon: svg(colours[kind], n),
  };
}).concat([
  {
    number: 100,
    ...library,
    category: "library",
    loaders: ["fabric", "forge"],
    gameVersions: [gameVersion, "1.19.4"],
    downloads: 5_000_000,
    follows: 2_000,
    date: "2023-05-01T12:00:00Z",
    icon: svg("#4a5568", "core"),
  },
]);

const bySlug = new Map(mods.map((m) => [m.slug, m]));
const byNumber = new Map(mods.map((m) => [m.number, m]));
const modrinthId = (mod) => `mr${String(mod.number).padStart(6, "0")}`;
const byModrinthId = new Map(mods.map((m) => [modrinthId(m), m]));
const cfLoaderTypes = { 1: "forge", 4: "fabric", 5: "quilt", 6: "neoforge" };

function select(query, { gameVersion: version, loader, category, sort }) {
  const text = (query ?? "").toLowerCase();
  const found = mods.filter(
    (m) =>
      (text === "" || m.title.toLowerCase().includes(text) || m.slug.includes(text)) &&
      (!version || m.gameVersions.includes(version)) &&
      (!loader || m.loaders.includes(loader)) &&
      (!category || m.category === category),
  );
  const orders = {
    downloads: (a, b) => b.downloads - a.downloads,
    follows: (a, b) => b.follows - a.follows,
    newest: (a, b) => b.date.localeCompare(a.date),
    updated: (a, b) => b.date.localeCompare(a.date),
    name: (a, b) => a.title.localeCompare(b.title),
    // A slug that is the query itself comes first, then by number.
    relevance: (a, b) => (b.slug === text) - (a.slug === text) || a.number - b.number,
  };
  return found.sort(orders[sort] ?? orders.relevance);
}

const versionsOf = (mod) => [3, 2, 1].map((k) => `${modrinthId(mod)}v${k}`);

// ---- Modrinth ----

// What a search hit and a project tell alike.
const modrinthCommon = (m) => ({
  slug: m.slug,
  title: m.title,
  description: m.description,
  categories: [m.category, ...m.loaders],
  client_side: "required",
  server_side: "optional",
  project_type: "mod",
  downloads: m.downloads,
  icon_url: m.icon,
});

const modrinthHit = (m) => ({
  ...modrinthCommon(m),
  author: "fixture-author",
  versions: m.gameVersions,
  follows: m.follows,
  date_created: "2023-01-01T00:00:00Z",
  date_modified: m.date,
  latest_version: versionsOf(m)[0],
});

const modrinthProject = (m) => ({
  ...modrinthCommon(m),
  id: modrinthId(m),
  followers: m.follows,
  body: `# ${m.title}\n\n${m.description}\n\nIt works with ${library.title}.`,
  license: { id: "MIT", name: "MIT License", url: null },
  versions: versionsOf(m),
  game_versions: m.gameVersions,
  loaders: m.loaders,
  published: "2023-01-01T00:00:00Z",
  updated: m.date,
  gallery: [1, 2].map((k) => ({
    url: svg(colours[(m.number + k) % colours.length], `${m.title.split(" ")[0]} ${k}`),
    raw_url: null,
    featured: k === 1,
    title: `Screenshot ${k}`,
    description: `What ${m.title} looks like, ${k}`,
    ordering: k,
  })),
  source_url: null,
  wiki_url: null,
  discord_url: null,
  issues_url: null,
  donation_urls: [],
});

const modrinthVersions = (m) =>
  versionsOf(m).map((id, k) => ({
    id,
    project_id: modrinthId(m),
    name: `${m.title} ${3 - k}.0.0`,
    version_number: `${3 - k}.0.0`,
    changelog: `Changes of ${3 - k}.0.0: fixes and polish.`,
    dependencies: m.slug === library.slug ? [] : [{ version_id: null, project_id: modrinthId(bySlug.get(library.slug)), dependency_type: "required" }],
    game_versions: m.gameVersions,
    loaders: m.loaders,
    files: [
      {
        hashes: { sha1: "0".repeat(40), sha512: "0".repeat(128) },
        url: `http://127.0.0.1:9/files/${id}.jar`,
        filename: `${m.slug}-${3 - k}.0.0.jar`,
        primary: true,
        size: 120_000 + k,
      },
    ],
    date_published: `2024-0${3 - k}-01T00:00:00Z`,
    downloads: 1000 * (3 - k),
    version_type: k === 0 ? "release" : "beta",
  }));

function answerModrinth(url, reply) {
  const params = url.searchParams;
  const json = (name) => (params.has(name) ? JSON.parse(params.get(name)) : null);
  if (url.pathname === "/modrinth/v2/search") {
    if (params.get("query") === brokenQuery) return reply(503, { error: "unavailable", description: "the search is down" });
    const facets = (json("facets") ?? []).flat();
    const facet = (prefix) => facets.filter((f) => f.startsWith(prefix)).map((f) => f.slice(prefix.length));
    const loaderNames = new Set(["fabric", "forge", "neoforge", "quilt"]);
    const categoryFacets = facet("categories:");
    const found = select(params.get("query"), {
      gameVersion: facet("versions:")[0],
      loader: categoryFacets.find((c) => loaderNames.has(c)),
      category: categoryFacets.find((c) => !loaderNames.has(c)),
      sort: params.get("index"),
    });
    const offset = Number(params.get("offset") ?? 0);
    const limit = Number(params.get("limit") ?? 10);
    return reply(200, { hits: found.slice(offset, offset + limit).map(modrinthHit), offset, limit, total_hits: found.length });
  }
  if (url.pathname === "/modrinth/v2/projects") {
    return reply(200, json("ids").map((id) => byModrinthId.get(id) ?? bySlug.get(id)).filter(Boolean).map(modrinthProject));
  }
  const project = url.pathname.match(/^\/modrinth\/v2\/project\/([^/]+)(\/version)?$/);
  const mod = project && (bySlug.get(decodeURIComponent(project[1])) ?? byModrinthId.get(decodeURIComponent(project[1])));
  if (!mod) return reply(404, { error: "not_found", description: "the requested project was not found" });
  if (!project[2]) return reply(200, modrinthProject(mod));
  const versions = json("game_versions");
  const loaders = json("loaders");
  const fits = (!versions || versions.some((v) => mod.gameVersions.includes(v))) && (!loaders || loaders.some((l) => mod.loaders.includes(l)));
  return reply(200, fits ? modrinthVersions(mod) : []);
}

// ---- CurseForge ----

const cfId = (m) => 300_000 + m.number;
const cfFile = (m, k) => ({
  id: cfId(m) * 10 + k,
  displayName: `${m.title} ${k}.0.0`,
  fileName: `${m.slug}-${k}.0.0.jar`,
  fileDate: `2024-0${k}-01T00:00:00Z`,
  fileLength: 98_000 + k,
  downloadUrl: `http://127.0.0.1:9/files/${m.slug}-${k}.jar`,
  gameVersions: [...m.gameVersions, ...m.loaders.map((l) => l[0].toUpperCase() + l.slice(1))],
  dependencies: m.slug === library.slug ? [] : [{ modId: cfId(bySlug.get(library.slug)), relationType: 3 }],
  hashes: [{ value: "0".repeat(40), algo: 1 }],
  downloadCount: 500 * k,
  fileFingerprint: 1000 + k,
  releaseType: k === 3 ? 1 : 2,
});
const cfMod = (m) => ({
  id: cfId(m),
  gameId: 432,
  classId: 6,
  name: m.title,
  slug: m.slug,
  summary: m.description,
  downloadCount: m.downloads,
  thumbsUpCount: m.follows,
  logo: { url: m.icon, thumbnailUrl: m.icon },
  authors: [{ name: "cf-author", url: "http://127.0.0.1:9/members/cf-author" }],
  categories: [],
  latestFiles: [cfFile(m, 3)],
  links: { websiteUrl: null, wikiUrl: null, issuesUrl: null, sourceUrl: null },
  screenshots: [1, 2].map((k) => ({ id: cfId(m) * 10 + k, title: `Screenshot ${k}`, description: null, url: svg(colours[k], `CF ${k}`), thumbnailUrl: svg(colours[k], `CF ${k}`) })),
  dateCreated: "2023-01-01T00:00:00Z",
  dateModified: m.date,
});

function answerCurseForge(request, url, body, reply) {
  const params = url.searchParams;
  if (request.headers["x-api-key"] === undefined) return reply(403, { error: "no key" });
  if (request.method === "POST" && url.pathname === "/curseforge/v1/mods") {
    const ids = JSON.parse(body).modIds ?? [];
    return reply(200, { data: ids.map((id) => byNumber.get(id - 300_000)).filter(Boolean).map(cfMod) });
  }
  if (url.pathname === "/curseforge/v1/mods/search") {
    // 2 is popularity, which the fixture takes as downloads.
    const sortFields = { 2: "downloads", 3: "updated", 4: "name", 6: "downloads" };
    const found = select(params.get("searchFilter"), {
      gameVersion: params.get("gameVersion"),
      loader: cfLoaderTypes[params.get("modLoaderType")],
      sort: sortFields[params.get("sortField")] ?? "relevance",
    });
    const index = Number(params.get("index") ?? 0);
    const size = Number(params.get("pageSize") ?? 50);
    const data = found.slice(index, index + size).map(cfMod);
    return reply(200, { data, pagination: { index, pageSize: size, resultCount: data.length, totalCount: found.length } });
  }
  const path = url.pathname.match(/^\/curseforge\/v1\/mods\/(\d+)(\/files(?:\/(\d+)\/changelog)?)?$/);
  const mod = path && byNumber.get(Number(path[1]) - 300_000);
  if (!mod) return reply(404, { error: "not found" });
  if (!path[2]) return reply(200, { data: cfMod(mod) });
  if (path[3]) return reply(200, { data: `<p>Release notes of file ${path[3]}.</p>` });
  const version = params.get("gameVersion");
  const loader = cfLoaderTypes[params.get("modLoaderType")];
  const fits = (!version || mod.gameVersions.includes(version)) && (!loader || mod.loaders.includes(loader));
  const files = fits ? [3, 2, 1].map((k) => cfFile(mod, k)) : [];
  return reply(200, { data: files, pagination: { index: 0, pageSize: 50, resultCount: files.length, totalCount: files.length } });
}

// Every request is kept, so a test can see which pages were fetched.
export async function startCatalogueServices() {
  const requests = [];
  const server = createServer((request, response) => {
    let body = "";
    request.on("data", (chunk) => (body += chunk));
    request.on("end", () => {
      const url = new URL(request.url, "http://127.0.0.1");
      requests.push({ method: request.method, url });
      const reply = (status, value) => response.writeHead(status, { "Content-Type": "application/json" }).end(JSON.stringify(value));
      if (url.pathname.startsWith("/modrinth/v2/")) answerModrinth(url, reply);
      else if (url.pathname.startsWith("/curseforge/v1/")) answerCurseForge(request, url, body, reply);
      else reply(404, {});
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    endpoints: { endpoint_modrinth_api: `${base}/modrinth/v2`, endpoint_curseforge_api: `${base}/curseforge/v1` },
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
