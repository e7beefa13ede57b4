// SPDX-License-Identifier: MIT
#include "corvane/catalog/modrinth/records.hpp"

#include "corvane/base/utils.hpp"

namespace corvane::catalog {

std::pair<std::string, std::optional<std::string>> pick_gallery_image_urls(
    const std::string& url, const std::optional<std::string>& raw_url) {
  if (raw_url) {
    const std::string_view raw = base::trim_unicode(*raw_url);
    if (!raw.empty() && raw != url) return {std::string(raw), url};
  }
  return {url, std::nullopt};
}

std::pair<std::string, std::optional<std::string>> image_urls(const ModrinthGalleryImage& image) {
  return pick_gallery_image_urls(image.url, image.raw_url);
}

}  // namespace corvane::catalog
