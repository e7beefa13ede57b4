// SPDX-License-Identifier: MIT
// A tiny stand-in for the game's services on 127.0.0.1: a version manifest,
// one version record, a client jar, an asset index and its one asset, each
// with its true SHA-1. The client jar trickles out slowly so that the page's
// download progress can be watched.
import { createHash } from "node:crypto";
import { createServer } from "node:http";

export const gameVersion = "1.20.1";

const sha1 = (body) => createHash("sha1").update(body).digest("hex");

export async function startGameServices() {
  const bodies = new Map();
  const server = createServer((req, res) => {
    const body = bodies.get(req.url);
    if (body === undefined) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": body.length });
    if (!req.url.endsWith("client.jar")) {
      res.end(body);
      return;
    }
    const chunk = 64 * 1024;
    let sent = 0;
    const timer = setInterval(() => {
      res.write(body.subarray(sent, sent + chunk));
      sent += chunk;
      if (sent >= body.length) {
        clearInterval(timer);
        res.end();
      }
    }, 250);
    res.on("close", () => clearInterval(timer));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  const serve = (path, body) => {
    const bytes = Buffer.from(body);
    bodies.set(path, bytes);
    return { url: base + path, sha1: sha1(bytes), size: bytes.length };
  };

  const asset = '{"language":"en"}';
  const assetHash = sha1(asset);
  serve(`/resources/${assetHash.slice(0, 2)}/${assetHash}`, asset);
  const index = JSON.stringify({ objects: { "minecraft/lang/en_us.json": { hash: assetHash, size: asset.length } } });
  const client = Buffer.alloc(1024 * 1024);
  for (let i = 0; i < client.length; i++) client[i] = (i * 31) & 0xff;
  const record = JSON.stringify({
    id: gameVersion,
    type: "release",
    assets: "5",
    assetIndex: { ...serve("/indexes/5.json", index), id: "5", totalSize: asset.length },
    downloads: { client: serve("/jars/client.jar", client) },
    javaVersion: { component: "java-runtime-gamma", majorVersion: 17 },
    libraries: [],
    mainClass: "net.minecraft.client.main.Main",
    arguments: { game: [], jvm: [] },
  });
  const recordPath = `/v1/packages/${sha1(record)}/${gameVersion}.json`;
  serve(recordPath, record);
  serve(
    "/mc/game/version_manifest_v2.json",
    JSON.stringify({
      latest: { release: gameVersion, snapshot: gameVersion },
      versions: [
        {
          id: gameVersion,
          type: "release",
          url: base + recordPath,
          time: "2023-06-12T13:25:51+00:00",
          releaseTime: "2023-06-07T09:35:21+00:00",
          sha1: sha1(record),
          complianceLevel: 1,
        },
      ],
    }),
  );

  return {
    // The endpoint settings that point the program at this server.
    endpoints: {
      endpoint_game_meta: base,
      endpoint_game_resources: `${base}/resources/`,
      endpoint_game_libraries: `${base}/libraries/`,
      endpoint_adoptium_api: `${base}/adoptium/v3`,
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
