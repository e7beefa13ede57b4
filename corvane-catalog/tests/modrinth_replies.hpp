// SPDX-License-Identifier: MIT
// Replies shaped like the Modrinth API's: every key the catalogue sends, the
// ones the records skip included.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace corvane::catalog::replies {

inline std::string project(std::string_view id, std::string_view slug) {
  return fmt::format(R"({{
  "slug": "{1}", "title": "Sodium", "description": "The fastest rendering optimization mod",
  "categories": ["optimization"], "client_side": "required", "server_side": "unsupported",
  "body": "# Sodium\nA modern rendering engine.", "status": "approved", "requested_status": null,
  "additional_categories": [], "issues_url": "https://tracker.example/issues", "source_url": null,
  "wiki_url": null, "discord_url": "https://chat.example/invite",
  "donation_urls": [{{"id": "ko-fi", "platform": "Ko-fi", "url": "https://donate.example/jelly"}}],
  "project_type": "mod", "downloads": 51234567, "icon_url": "https://cdn.example/icon.png", "color": 8703084,
  "thread_id": "tHrEaD", "monetization_status": "monetized", "id": "{0}", "team": "4reLOAKe",
  "body_url": null, "moderator_message": null, "published": "2021-01-03T00:53:34.185936Z",
  "updated": "2024-05-01T12:00:00Z", "approved": "2021-01-03T00:56:20.003144Z", "queued": null,
  "followers": 21543, "license": {{"id": "LGPL-3.0-only", "name": "GNU Lesser General Public License v3.0 only", "url": null}},
  "versions": ["yaoBL9D9", "59wygFUQ"], "game_versions": ["1.20.1", "1.20.4"], "loaders": ["fabric", "quilt"],
  "gallery": [{{"url": "https://cdn.example/a.png", "raw_url": "https://cdn.example/a-raw.png", "featured": true,
    "title": "Before", "description": null, "created": "2023-01-01T00:00:00Z", "ordering": -3}}]
}})",
                     id, slug);
}

inline std::string version(std::string_view id, std::string_view project_id,
                           std::string_view type = "release") {
  return fmt::format(R"({{
  "game_versions": ["1.20.1"], "loaders": ["fabric"], "id": "{0}", "project_id": "{1}", "author_id": "DzLrfrbK",
  "featured": false, "name": "Sodium 0.5.3", "version_number": "mc1.20.1-0.5.3", "changelog": null,
  "changelog_url": null, "date_published": "2023-09-24T21:21:09.549473Z", "downloads": 1532890,
  "version_type": "{2}", "status": "listed", "requested_status": null,
  "files": [{{"hashes": {{"sha512": "f5e3c1", "sha1": "a9b4"}}, "url": "https://cdn.example/{0}/sodium.jar",
    "filename": "sodium-fabric-mc1.20.1-0.5.3.jar", "primary": true, "size": 967128, "file_type": null}}],
  "dependencies": [{{"version_id": null, "project_id": "P7dR8mSH", "file_name": null, "dependency_type": "required"}}]
}})",
                     id, project_id, type);
}

inline std::string search_page() {
  return R"({"hits": [{"project_id": "AANobbMI", "project_type": "mod", "slug": "sodium", "author": "jellysquid3",
  "title": "Sodium", "description": "The fastest rendering optimization mod", "categories": ["optimization", "fabric"],
  "display_categories": ["optimization"], "versions": ["1.20.1"], "downloads": 51234567, "follows": 21543,
  "icon_url": null, "date_created": "2021-01-03T00:53:34.185936Z", "date_modified": "2024-05-01T12:00:00Z",
  "license": "LGPL-3.0-only", "client_side": "required", "server_side": "unsupported", "gallery": [],
  "featured_gallery": null, "color": 8703084}], "offset": 0, "limit": 5, "total_hits": 1})";
}

}  // namespace corvane::catalog::replies
