#pragma once
// A front end for tests: records what the raster code showed and can press
// Abbrechen after a given number of pumps.

#include <string>
#include <vector>

#include "raster/raster_state.h"

namespace pixtra::raster::testing {

class RecordingFrontEnd : public RasterFrontEnd {
 public:
  struct Message {
    std::string text, caption;
    friend bool operator==(const Message&, const Message&) = default;
  };

  explicit RecordingFrontEnd(RasterState& state) : state_(state) { state.frontEnd = this; }
  ~RecordingFrontEnd() override { state_.frontEnd = nullptr; }

  void PumpPendingMessages() override {
    ++pumps;
    fractions.push_back(state_.progressFraction);
    if (cancelAfterPumps >= 0 && pumps >= cancelAfterPumps) state_.rasterCancelRequested = true;
  }
  void OpenInOutWait() override { events.push_back("open " + state_.operationText); }
  void CloseInOutWait() override { events.push_back("close"); }
  void OpenPrepareWait() override { events.push_back("open VORBEREITEN"); }
  void ClosePrepareWait() override { events.push_back("close VORBEREITEN"); }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    messages.push_back({text, caption});
  }

  int cancelAfterPumps = -1;  // press Abbrechen at this pump; -1 never
  int pumps = 0;
  std::vector<double> fractions;
  std::vector<std::string> events;
  std::vector<Message> messages;

 private:
  RasterState& state_;
};

inline std::ostream& operator<<(std::ostream& os, const RecordingFrontEnd::Message& m) {
  return os << m.caption << ": " << m.text;
}

}  // namespace pixtra::raster::testing
