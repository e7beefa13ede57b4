// SPDX-License-Identifier: MIT
// Graphics adapters: which ones the machine has, which kind each is, which one
// to propose, and the environment that steers the game to the one the player
// picked. On Linux the adapters come from `lspci -mm` and, without it, from
// the DRM devices under /sys/class/drm.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/codec.hpp"

namespace corvane::instances {

enum class GpuType : std::uint8_t { Discrete, Integrated, Unknown };
CORVANE_ENUM(GpuType, "GpuType", "discrete", "integrated", "unknown")

struct GpuDevice {
  std::string id;
  std::string name;
  std::string vendor;
  GpuType gpu_type = GpuType::Unknown;
  bool recommended = false;
  bool operator==(const GpuDevice&) const = default;
};
CORVANE_RECORD(GpuDevice, "GpuDevice", field(&GpuDevice::id, "id"), field(&GpuDevice::name, "name"),
               field(&GpuDevice::vendor, "vendor"), field(&GpuDevice::gpu_type, "gpu_type"),
               field(&GpuDevice::recommended, "recommended"))

struct GpuDetection {
  std::vector<GpuDevice> devices;
  std::optional<std::string> recommended_id;
  bool has_multiple_gpus = false;
  std::string platform;
  bool operator==(const GpuDetection&) const = default;
};
CORVANE_RECORD(GpuDetection, "GpuDetection", field(&GpuDetection::devices, "devices"),
               field(&GpuDetection::recommended_id, "recommended_id"),
               field(&GpuDetection::has_multiple_gpus, "has_multiple_gpus"),
               field(&GpuDetection::platform, "platform"))

GpuType classify_gpu(std::string_view vendor, std::string_view name);

// Devices of `lspci -mm` output: display controllers only; a device's id is
// its line's number among the lines after the first, so ids stay unique.
std::vector<GpuDevice> parse_lspci_devices(std::string_view output);
// Devices of the DRM cards ("card<N>") under `drm_root`, id N, named by their
// PCI vendor and device numbers.
std::vector<GpuDevice> read_drm_devices(const std::filesystem::path& drm_root);

// The record around a device list (the recommendation and the platform).
GpuDetection summarize_gpus(std::vector<GpuDevice> devices);

// Asks lspci, then the DRM devices when lspci gives nothing; never fails.
GpuDetection detect_gpus();

// SHIM_MCCOMPAT (NVIDIA) and MESA_VK_DEVICE_SELECT for a selected discrete
// adapter; empty when the id names no discrete adapter.
std::map<std::string, std::string> gpu_environment(std::string_view selected_id,
                                                   const std::vector<GpuDevice>& devices);

}  // namespace corvane::instances
