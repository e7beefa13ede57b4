// SPDX-License-Identifier: MIT
// A tiny stand-in for the game's services on 127.0.0.1: a version manifest,
// one version record, a client jar, an asset index and its one asset, each
// with its true SHA-1, and Fabric's lists of game and loader versions (Fabric
// supports only the first of the manifest's two versions). The client jar is a real Java program that plays the
// game: it logs a few lines and stays up until it is stopped. It trickles out
// slowly so that the page's download progress can be watched. An Ely.by
// authentication server answers one account whose password needs a
// two-factor code.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const gameVersion = "1.20.1";
// In the manifest, but without a record and not supported by Fabric.
export const olderVersion = "1.19.4";
export const fabricVersions = ["0.16.0", "0.15.11"];

const sha1 = (body) => createHash("sha1").update(body).digest("hex");

const jdk = "/usr/lib/jvm/java-17-openjdk-amd64/bin";
const mainClass = "net.minecraft.client.main.Main";
const toolTimeout = 60_000;
// The game stays up at most this long when nobody stops it, so a failed test
// leaves no game behind for good.
const gameLifetimeMs = 300_000;

const gameSource = `package net.minecraft.client.main;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

public final class Main {
  public static void main(String[] args) throws Exception {
    String[] lines = {
      "[main/INFO]: Loading Minecraft ${gameVersion} with " + args.length + " arguments",
      "[Render thread/INFO]: Setting user: Player",
      "[Render thread/INFO]: Sound engine started",
    };
    Files.createDirectories(Path.of("logs"));
    Files.write(Path.of("logs", "latest.log"), String.join("\\n", lines).concat("\\n").getBytes(StandardCharsets.UTF_8));
    for (String line : lines) System.out.println(line);
    Thread.sleep(${gameLifetimeMs}L);
  }
}
`;

// The game as a jar: the class, and a stored (uncompressed) filler so the
// download is large enough to be seen in progress.
function buildClientJar() {
  const work = mkdtempSync(join(tmpdir(), "corvane-fake-game-"));
  try {
    const sources = join(work, "src/net/minecraft/client/main");
    mkdirSync(sources, { recursive: true });
    writeFileSync(join(sources, "Main.java"), gameSource);
    const classes = join(work, "classes");
    execFileSync(`${jdk}/javac`, ["--release", "17", "-d", classes, join(sources, "Main.java")], { timeout: toolTimeout });
    const filler = Buffer.alloc(1024 * 1024);
    for (let i = 0; i < filler.length; i++) filler[i] = (i * 31) & 0xff;
    writeFileSync(join(classes, "filler.bin"), filler);
    const jar = join(work, "client.jar");
    execFileSync(`${jdk}/jar`, ["--create", "--no-compress", "--file", jar, "--main-class", mainClass, "-C", classes, "."], {
      timeout: toolTimeout,
    });
    return readFileSync(jar);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// The Ely.by account of the fixture: its password is taken only with the code.
export const elyAccount = { username: "ely-user", password: "ely-secret", code: "123456", name: "ElyPlayer" };

function answerEly(req, res) {
  let text = "";
  req.on("data", (chunk) => (text += chunk));
  req.on("end", () => {
    const { username, password } = JSON.parse(text || "{}");
    const refuse = (message) =>
      res.writeHead(401, { "Content-Type": "application/json" }).end(JSON.stringify({ error: "ForbiddenOperationException", errorMessage: message }));
    if (username !== elyAccount.username || !password?.startsWith(elyAccount.password)) {
      refuse("Invalid credentials. Invalid nickname or password.");
    } else if (password !== `${elyAccount.password}:${elyAccount.code}`) {
      refuse("Account protected with two factor auth.");
    } else {
      const profile = { id: "0f3c3e2a7b8d4c51a9e6d2b4c8f1a7e3", name: elyAccount.name };
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(JSON.stringify({ accessToken: "ely-access", availableProfiles: [profile], selectedProfile: profile }));
    }
  });
}

// Options: the pause between the client jar's chunks, how many asset files
// the version has (one by default; a benchmark asks for thousands), a pause
// before each asset file's answer, and the size the asset files after the
// first are padded to (they are a few bytes otherwise).
export async function startGameServices({ chunkDelayMs = 250, assetCount = 1, fileDelayMs = 0, assetSize = 0 } = {}) {
  const bodies = new Map();
  const server = createServer((req, res) => {
    if (req.method === "POST" && req.url === "/elyby/auth/authenticate") {
      answerEly(req, res);
      return;
    }
    const body = bodies.get(req.url);
    if (body === undefined) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": body.length });
    if (req.url.startsWith("/resources/") && fileDelayMs > 0) {
      setTimeout(() => res.end(body), fileDelayMs);
      return;
    }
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
    }, chunkDelayMs);
    res.on("close", () => clearInterval(timer));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  const serve = (path, body) => {
    const bytes = Buffer.from(body);
    bodies.set(path, bytes);
    return { url: base + path, sha1: sha1(bytes), size: bytes.length };
  };

  const objects = {};
  let assetBytes = 0;
  for (let i = 0; i < assetCount; i++) {
    const asset = i === 0 ? '{"language":"en"}' : `{"asset":${i}}`.padEnd(assetSize, " ");
    const assetHash = sha1(asset);
    serve(`/resources/${assetHash.slice(0, 2)}/${assetHash}`, asset);
    objects[i === 0 ? "minecraft/lang/en_us.json" : `minecraft/fixture/${i}.json`] = { hash: assetHash, size: asset.length };
    assetBytes += asset.length;
  }
  const index = JSON.stringify({ objects });
  const client = buildClientJar();
  const record = JSON.stringify({
    id: gameVersion,
    type: "release",
    assets: "5",
    assetIndex: { ...serve("/indexes/5.json", index), id: "5", totalSize: assetBytes },
    downloads: { client: serve("/jars/client.jar", client) },
    javaVersion: { component: "java-runtime-gamma", majorVersion: 17 },
    libraries: [],
    mainClass,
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
        {
          id: olderVersion,
          type: "release",
          url: `${base}/v1/packages/missing/${olderVersion}.json`,
          time: "2023-03-14T12:56:18+00:00",
          releaseTime: "2023-03-14T12:56:18+00:00",
          sha1: "0".repeat(40),
          complianceLevel: 1,
        },
      ],
    }),
  );
  serve("/fabric/v2/versions/game", JSON.stringify([{ version: gameVersion, stable: true }]));
  serve(
    `/fabric/v2/versions/loader/${gameVersion}`,
    JSON.stringify(
      fabricVersions.map((version, build) => ({
        loader: { separator: ".", build, maven: `net.fabricmc:fabric-loader:${version}`, version, stable: true },
      })),
    ),
  );

  return {
    // The endpoint settings that point the program at this server.
    endpoints: {
      endpoint_game_meta: base,
      endpoint_game_resources: `${base}/resources/`,
      endpoint_game_libraries: `${base}/libraries/`,
      endpoint_adoptium_api: `${base}/adoptium/v3`,
      endpoint_fabric_meta: `${base}/fabric/v2`,
      // The other loaders have nothing here: their lists fail.
      endpoint_quilt_meta: `${base}/quilt/v3`,
      endpoint_forge_maven: `${base}/forge`,
      endpoint_neoforge_maven: `${base}/neoforge`,
      endpoint_elyby_auth: `${base}/elyby`,
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
