#pragma once
// Writer of the VAF vector file. Order for one file: ResetTotals, WriteHeader,
// WriteCountRecord for keys 2, 4, 7, 6, any records, FinishFile. The counters
// and the bounding box outlive the file until the next ResetTotals.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "platform/safe_file.h"
#include "vectoriser/geometry_sink.h"
#include "vectoriser/vaf_records.h"

namespace pixtra::vectoriser {

class VafWriter {
 public:
  static constexpr size_t kStreamBufferSize = 4000;

  VafWriter() = default;
  VafWriter(const VafWriter&) = delete;
  VafWriter& operator=(const VafWriter&) = delete;
  // Discards a file that was not closed.
  ~VafWriter();

  // Starts the file "w+b" with a 4000-byte stream buffer, as a temporary file
  // that replaces `path` only at Close; false with openMessage() when it cannot.
  bool Open(const std::filesystem::path& path);
  bool IsOpen() const { return file_ != nullptr; }
  // Flushes, closes and puts the file in place; false when the flush, close or
  // rename failed (the earlier file at the path is then kept).
  bool Close();
  // Closes and forgets the file; the earlier file at the path stays.
  void Discard();
  // Why the last Open or Close failed.
  const std::string& openMessage() const { return output_.message(); }
  // Why records were lost (the system's reason for the first failed write).
  std::string writeProblem() const;

  // Counters to 0, box to empty (30000 / 0), vafWriteFailed off.
  void ResetTotals();
  // Header record (box fields -1), then the resolution record.
  void WriteHeader(int width, int height, int32_t xPixelsPerMetre, int32_t yPixelsPerMetre);
  // Count record for `key` with the placeholder value -1.
  void WriteCountRecord(uint8_t key);

  // Each counts and widens the box before it is written; a short write sets vafWriteFailed.
  void WriteLine(int x1, int y1, int x2, int y2);
  void WriteArc(const VafArc& arc);
  void WriteBezier(const VafBezier& bezier);
  void BeginObject();
  void EndObject();

  // Patches the first count record of each key and the first header's box; flushes. Records
  // lost in the flush or a failed patch set vafWriteFailed.
  void FinishFile();

  const RunCounters& counters() const { return counters_; }
  const VafBox& box() const { return box_; }
  bool vafWriteFailed() const { return vafWriteFailed_; }

  // Rewrites the first resolution record of an existing file in place; false (file untouched)
  // when it cannot be opened or holds no resolution record.
  static bool SetResolution(const std::filesystem::path& path, int32_t xPixelsPerMetre,
                            int32_t yPixelsPerMetre);

 private:
  bool WriteRecord(uint8_t type, const uint8_t* payload, uint16_t length);
  void WriteChecked(uint8_t type, const uint8_t* payload, uint16_t length);
  void Widen(int x, int y);
  // Widens the box by both end points of a curve and puts them at p; returns
  // where the rest of the payload goes.
  uint8_t* PutEnds(uint8_t* p, VafPoint start, VafPoint end);

  platform::ReplacementFile output_;
  std::FILE* file_ = nullptr;
  char buffer_[kStreamBufferSize];
  RunCounters counters_;
  VafBox box_;
  bool vafWriteFailed_ = false;
  int writeErrno_ = 0;
};

}  // namespace pixtra::vectoriser
