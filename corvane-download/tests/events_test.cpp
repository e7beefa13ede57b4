// SPDX-License-Identifier: MIT
// "download-progress" as the page receives it.
#include "corvane/download/events.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "corvane/base/codec/codec.hpp"

namespace corvane::download {
namespace {

class Recorder final : public base::events::EventSink {
 public:
  void send(std::string_view name, std::string payload_json) override {
    sent.emplace_back(std::string(name), std::move(payload_json));
  }
  std::vector<std::pair<std::string, std::string>> sent;
};

TEST(DownloadProgressEvent, CarriesTheRecordsOwnText) {
  auto recorder = std::make_shared<Recorder>();
  DownloadProgress p{
      "id", "client.jar", 50,   200,         7, progress_percentage(50, 200), DownloadStatus::Verifying,
      "op", std::nullopt, true, std::nullopt};
  progress_events(recorder)->report(p);
  ASSERT_EQ(recorder->sent.size(), 1u);
  EXPECT_EQ(recorder->sent[0].first, "download-progress");
  EXPECT_EQ(recorder->sent[0].second,
            R"({"id":"id","name":"client.jar","downloaded":50,"total":200,"speed":7,"percentage":25,)"
            R"("status":"verifying","operation_id":"op","instance_id":null,"cancellable":true})");
}

// The record's description, from which the page's type is made, names the
// same fields in the same order; only a whole-number percentage reads "25.0"
// there, which is why the event keeps the record's own text.
TEST(DownloadProgressEvent, DescriptionMatchesTheRecordsText) {
  DownloadProgress p{
      "id",         "x",    1,     3,         0, progress_percentage(1, 3), DownloadStatus::Stalled,
      std::nullopt, "inst", false, "modrinth"};
  EXPECT_EQ(base::codec::to_json(p), p.serialize());
  p.source.reset();
  p.status = DownloadStatus::Cancelled;
  EXPECT_EQ(base::codec::to_json(p), p.serialize());
}

}  // namespace
}  // namespace corvane::download
