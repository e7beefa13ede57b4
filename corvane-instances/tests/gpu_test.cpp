// SPDX-License-Identifier: MIT
#include "corvane/instances/gpu.hpp"

#include <gtest/gtest.h>

#include "launch_test_support.hpp"

namespace corvane::instances {
namespace {

TEST(GpuClassify, Rules) {
  struct Case {
    std::string_view vendor, name;
    GpuType type;
  };
  for (const auto& c : std::vector<Case>{{"Intel Corporation", "Arc A770", GpuType::Discrete},
                                         {"Intel Corporation", "UHD Graphics 620", GpuType::Integrated},
                                         {"Apple", "Anything", GpuType::Integrated},
                                         {"NVIDIA", "GeForce M2 thing", GpuType::Integrated},
                                         {"AMD", "Radeon RX Vega 56", GpuType::Discrete},
                                         {"AMD", "Radeon Vega 8 Graphics", GpuType::Integrated},
                                         {"AMD", "Radeon(TM) Graphics", GpuType::Integrated},
                                         {"NVIDIA Corporation", "GeForce RTX 3060", GpuType::Discrete},
                                         {"Matrox", "G200", GpuType::Unknown}}) {
    EXPECT_EQ(classify_gpu(c.vendor, c.name), c.type) << c.vendor << " " << c.name;
  }
}

TEST(GpuDetect, LspciOutputKeepsLineNumbersAsIds) {
  const std::string out =
      "00:00.0 \"Host bridge\" \"Intel Corporation\" \"Xeon E3\" -r07 \"Lenovo\" \"Device\"\n"
      "00:02.0 \"VGA compatible controller\" \"Intel Corporation\" \"UHD Graphics 620\" -r07 \"L\" \"D\"\n"
      "\n"
      "01:00.0 \"3D controller\" \"NVIDIA Corporation\" \"GeForce MX150\" -ra1 \"L\" \"D\"\n";
  auto detection = summarize_gpus(parse_lspci_devices(out));
  ASSERT_EQ(detection.devices.size(), 2u);
  EXPECT_EQ(detection.devices[0],
            (GpuDevice{"1", "UHD Graphics 620", "Intel Corporation", GpuType::Integrated, false}));
  EXPECT_EQ(detection.devices[1].id, "3");
  EXPECT_EQ(detection.recommended_id, "3");
  EXPECT_TRUE(detection.has_multiple_gpus);
  EXPECT_EQ(base::codec::to_json(detection).substr(0, 12), "{\"devices\":[");

  auto empty = summarize_gpus({});
  EXPECT_EQ(empty.recommended_id, std::nullopt);
  EXPECT_FALSE(empty.has_multiple_gpus);
}

TEST(GpuDetect, DrmCards) {
  testing::TempDir root;
  testing::write_file(root / "card1/device/vendor", "0x10de\n");
  testing::write_file(root / "card1/device/device", "0x1d10\n");
  testing::write_file(root / "card0/device/vendor", "0x8086\n");
  testing::write_file(root / "card0-HDMI-A-1/status", "connected\n");
  auto devices = read_drm_devices(root.path());
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].id, "0");
  EXPECT_EQ(devices[0].gpu_type, GpuType::Integrated);
  EXPECT_EQ(devices[1].vendor, "NVIDIA Corporation");
  EXPECT_EQ(devices[1].gpu_type, GpuType::Discrete);
}

TEST(GpuEnvironment, OnlyForASelectedDiscreteAdapter) {
  const std::vector<GpuDevice> devices{{"0", "RTX", "NVIDIA", GpuType::Discrete, true},
                                       {"2", "RX", "AMD", GpuType::Discrete, true},
                                       {"3", "UHD", "Intel", GpuType::Integrated, false}};
  EXPECT_EQ(gpu_environment("0", devices),
            (std::map<std::string, std::string>{{"MESA_VK_DEVICE_SELECT", "pci:0"},
                                                {"SHIM_MCCOMPAT", "0x800000001"}}));
  EXPECT_EQ(gpu_environment("2", devices),
            (std::map<std::string, std::string>{{"MESA_VK_DEVICE_SELECT", "pci:2"}}));
  EXPECT_TRUE(gpu_environment("3", devices).empty());
  EXPECT_TRUE(gpu_environment(" 0", devices).empty());
  EXPECT_TRUE(gpu_environment("9", devices).empty());
}

}  // namespace
}  // namespace corvane::instances
