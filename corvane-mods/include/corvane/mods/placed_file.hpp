// SPDX-License-Identifier: MIT
// One file the shared resource and shader packs feature placed into an
// instance, as its index file remembers it; the record and its writer belong
// to the shared-packs module.
#pragma once

#include "corvane/instances/shared_packs.hpp"

namespace corvane::mods {

using Uint128 = instances::PackMillis;
using instances::placed_file_json;
using instances::PlacedFile;

}  // namespace corvane::mods
