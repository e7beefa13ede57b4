// SPDX-License-Identifier: MIT
#include "corvane/instances/gpu.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <regex>

#include "corvane/base/utils.hpp"
#include "corvane/platform/os.hpp"
#include "corvane/platform/process.hpp"

namespace corvane::instances {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The quoted fields of one `lspci -mm` line, after the slot; options such as -r07 are skipped.
std::vector<std::string> quoted_fields(std::string_view line) {
  std::vector<std::string> fields;
  for (std::size_t at = line.find('"'); at != std::string_view::npos; at = line.find('"', at)) {
    const auto end = line.find('"', at + 1);
    if (end == std::string_view::npos) break;
    fields.emplace_back(line.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return fields;
}

std::string read_first_line(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return std::string(base::trim_unicode(line));
}

std::string pci_vendor_name(std::string_view vendor_id) {
  const std::string id = lower(vendor_id);
  if (id == "0x10de") return "NVIDIA Corporation";
  if (id == "0x8086") return "Intel Corporation";
  if (id == "0x1002") return "Advanced Micro Devices, Inc. [AMD/ATI]";
  if (id == "0x106b") return "Apple Inc.";
  return std::string(vendor_id);
}

}  // namespace

GpuType classify_gpu(std::string_view vendor_text, std::string_view name_text) {
  const std::string vendor = lower(vendor_text);
  const std::string name = lower(name_text);
  if (has(vendor, "intel")) return has(name, "arc") ? GpuType::Discrete : GpuType::Integrated;
  if (has(vendor, "apple")) return GpuType::Integrated;
  if (has(name, "m1") || has(name, "m2") || has(name, "m3")) return GpuType::Integrated;
  const bool amd = has(vendor, "amd");
  if (amd && has(name, "vega") && !has(name, "rx")) return GpuType::Integrated;
  if (amd && (has(name, "radeon graphics") || has(name, "radeon(tm) graphics"))) return GpuType::Integrated;
  if (has(vendor, "nvidia")) return GpuType::Discrete;
  if (amd) return GpuType::Discrete;
  return GpuType::Unknown;
}

std::vector<GpuDevice> parse_lspci_devices(std::string_view output) {
  std::vector<GpuDevice> devices;
  std::size_t number = 0;
  for (auto piece : std::views::split(output, '\n')) {
    std::string_view line(piece.begin(), piece.end());
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t id = number++;
    if (line.empty()) continue;
    const auto fields = quoted_fields(line);
    if (fields.size() < 3) continue;
    const std::string cls = lower(fields[0]);
    if (!has(cls, "vga") && !has(cls, "3d controller") && !has(cls, "display controller")) continue;
    GpuDevice device;
    device.id = std::to_string(id);
    device.vendor = std::string(base::trim_unicode(fields[1]));
    device.name = std::string(base::trim_unicode(fields[2]));
    if (device.name.empty()) continue;
    device.gpu_type = classify_gpu(device.vendor, device.name);
    device.recommended = device.gpu_type == GpuType::Discrete;
    devices.push_back(std::move(device));
  }
  return devices;
}

std::vector<GpuDevice> read_drm_devices(const std::filesystem::path& drm_root) {
  static const std::regex kCard("card([0-9]+)");
  std::vector<std::pair<std::uint64_t, GpuDevice>> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(drm_root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    std::smatch m;
    if (!std::regex_match(file, m, kCard)) continue;
    const auto vendor_id = read_first_line(it->path() / "device" / "vendor");
    if (vendor_id.empty()) continue;
    const auto device_id = read_first_line(it->path() / "device" / "device");
    GpuDevice device;
    device.id = m[1].str();
    device.vendor = pci_vendor_name(vendor_id);
    device.name = fmt::format("PCI device {}:{}", vendor_id, device_id);
    device.gpu_type = classify_gpu(device.vendor, device.name);
    device.recommended = device.gpu_type == GpuType::Discrete;
    std::uint64_t order = 0;
    std::from_chars(device.id.data(), device.id.data() + device.id.size(), order);
    found.emplace_back(order, std::move(device));
  }
  std::ranges::sort(found, {}, &std::pair<std::uint64_t, GpuDevice>::first);
  std::vector<GpuDevice> devices;
  for (auto& [order, device] : found) devices.push_back(std::move(device));
  return devices;
}

GpuDetection summarize_gpus(std::vector<GpuDevice> devices) {
  GpuDetection detection;
  auto discrete = std::ranges::find(devices, GpuType::Discrete, &GpuDevice::gpu_type);
  if (discrete != devices.end()) {
    detection.recommended_id = discrete->id;
  } else if (!devices.empty()) {
    detection.recommended_id = devices.front().id;
  }
  detection.has_multiple_gpus = devices.size() >= 2;
  detection.devices = std::move(devices);
  detection.platform = platform::game_os().name;
  return detection;
}

GpuDetection detect_gpus() {
  std::vector<GpuDevice> devices;
  platform::ProcessSpec spec;
  spec.program = "lspci";
  spec.args = {"-mm"};
  spec.stdout_mode = platform::Stdio::Pipe;
  spec.stderr_mode = platform::Stdio::Null;
  if (auto child = platform::Child::spawn(spec)) {
    auto out = child->wait_with_output(platform::Child::Clock::now() + std::chrono::seconds(10));
    if (out && out->status) devices = parse_lspci_devices(base::to_utf8_lossy(out->stdout_bytes));
    if (!out || !out->status) child->kill();
  }
  if (devices.empty()) devices = read_drm_devices("/sys/class/drm");
  return summarize_gpus(std::move(devices));
}

std::map<std::string, std::string> gpu_environment(std::string_view selected_id,
                                                   const std::vector<GpuDevice>& devices) {
  std::map<std::string, std::string> env;
  auto it = std::ranges::find(devices, selected_id, &GpuDevice::id);
  if (it == devices.end() || it->gpu_type != GpuType::Discrete) return env;
  if (has(lower(it->vendor), "nvidia")) env["SHIM_MCCOMPAT"] = "0x800000001";
  std::string_view digits = selected_id;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::uint64_t number = 0;
  if (!digits.empty() && std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec == std::errc{} && ptr == digits.data() + digits.size()) {
      env["MESA_VK_DEVICE_SELECT"] = fmt::format("pci:{}", number);
    }
  }
  return env;
}

}  // namespace corvane::instances
