/*
 * Writes a VAF file as a run of records, each with a type byte, a 16-bit length and a payload, and
 * fills in the totals once they are known. Open comes first, then ResetTotals, the header and
 * count records, and the shapes, which also feed the counters and the bounding box. FinishFile
 * then searches the file again to patch counts and box, and Close commits the result, while
 * Discard drops it. A failed shape write is remembered in vafWriteFailed_ and not returned.
 */
#include "vectoriser/vaf_writer.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace pixtra::vectoriser {

namespace {

// Stores the low 16 bits of v, low byte first, and moves p past them. A larger value is cut, not
// clamped: 65537 is stored as 1, and -1 as two bytes of 0xff.
void Put16(uint8_t*& p, int v) {
  auto u = static_cast<uint16_t>(v);
  *p++ = static_cast<uint8_t>(u & 0xff);
  *p++ = static_cast<uint8_t>(u >> 8);
}

void Put32(uint8_t*& p, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(u >> (8 * i));
}

void PutPoint(uint8_t*& p, VafPoint pt) {
  Put16(p, pt.x);
  Put16(p, pt.y);
}

// Reads the next record head; false at the end of the file.
bool ReadHead(std::FILE* f, uint8_t& type, uint16_t& length) {
  uint8_t head[kVafRecordHeadLength];
  if (std::fread(head, 1, sizeof head, f) != sizeof head) return false;
  type = head[0];
  length = static_cast<uint16_t>(head[1] | (head[2] << 8));
  return true;
}

// Positions the stream at the payload of the first record of `type` whose payload starts
// with `key` (any key when key < 0) and is at least `minLength` long. Returns the payload.
bool FindRecord(std::FILE* f, uint8_t wantedType, int key, uint16_t minLength,
                std::vector<uint8_t>& payload) {
  // The search starts at the first record on each call, so callers may look for records in
  // whatever order they like. The seek is also what C requires between writing to a stream and
  // reading from it.
  if (std::fseek(f, 0, SEEK_SET) != 0) return false;
  uint8_t type;
  uint16_t length;
  while (ReadHead(f, type, length)) {
    // A record of the right type that is too short is skipped like one of another type. A caller
    // that passes a key needs a minLength of at least 1, because payload[0] is read.
    if (type == wantedType && length >= minLength) {
      payload.resize(length);
      // If the key turns out not to match, this read has already moved the stream to the next
      // record head, so the loop goes on without a seek.
      if (std::fread(payload.data(), 1, length, f) != length) return false;
      if (key < 0 || payload[0] == key) {
        // Steps back over the payload so that the caller's write lands on top of it. C also
        // requires a seek here, between the read and that write.
        return std::fseek(f, -static_cast<long>(length), SEEK_CUR) == 0;
      }
    } else if (std::fseek(f, length, SEEK_CUR) != 0) {
      return false;
    }
  }
  return false;
}

// Overwrites the payload that FindRecord has just found. Its length must be unchanged, or the
// write would run into the next record head or leave old bytes behind. The flush runs even after a
// short write.
bool RewritePayload(std::FILE* f, const std::vector<uint8_t>& payload) {
  bool ok = std::fwrite(payload.data(), 1, payload.size(), f) == payload.size();
  return std::fflush(f) == 0 && ok;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const RunCounters& c) {
  return os << "lines " << c.lineCount << " arcs " << c.arcCount << " objects " << c.objectCount
            << " beziers " << c.bezierCount;
}

VafWriter::~VafWriter() { Discard(); }

bool VafWriter::Open(const std::filesystem::path& path) {
  // Opening again drops output that was not committed by Close.
  Discard();
  if (!output_.Open(path, platform::ReplacementFile::Access::kRandomAccess)) return false;
  file_ = output_.File();
  if (file_ == nullptr) return false;
  // setvbuf must come before any other operation on the stream. The buffer belongs to this object,
  // so the stream must not be used once the object is gone; the destructor discards the output.
  std::setvbuf(file_, buffer_, _IOFBF, sizeof buffer_);
  return true;
}

bool VafWriter::Close() {
  // With nothing open there is nothing to commit, and that counts as success.
  if (file_ == nullptr) return true;
  // A failed buffer flush drops the data and reports success on the next flush;
  // only the stream's error indicator still knows, and Commit asks it.
  file_ = nullptr;
  return output_.Commit();
}

void VafWriter::Discard() {
  file_ = nullptr;
  output_.Discard();
}

void VafWriter::ResetTotals() {
  counters_ = {};
  box_ = {};
  vafWriteFailed_ = false;
  writeErrno_ = 0;
}

bool VafWriter::WriteRecord(uint8_t type, const uint8_t* payload, uint16_t length) {
  if (file_ == nullptr) return false;
  uint8_t head[kVafRecordHeadLength] = {type, static_cast<uint8_t>(length & 0xff),
                                        static_cast<uint8_t>(length >> 8)};
  if (std::fwrite(head, 1, sizeof head, file_) != sizeof head) return false;
  return length == 0 || std::fwrite(payload, 1, length, file_) == length;
}

// Keeps the errno of the first failure and leaves it alone on later ones, so writeProblem names
// the first cause. Callers go on writing and look at vafWriteFailed_ afterwards.
void VafWriter::WriteChecked(uint8_t type, const uint8_t* payload, uint16_t length) {
  if (!WriteRecord(type, payload, length)) {
    if (!vafWriteFailed_) writeErrno_ = errno;
    vafWriteFailed_ = true;
  }
}

// Empty when no write has failed, and also when one failed without leaving an errno to describe.
std::string VafWriter::writeProblem() const {
  return vafWriteFailed_ && writeErrno_ != 0 ? platform::SystemErrorPhrase(writeErrno_) : "";
}

void VafWriter::Widen(int x, int y) {
  box_.minX = std::min(box_.minX, x);
  box_.minY = std::min(box_.minY, y);
  box_.maxX = std::max(box_.maxX, x);
  box_.maxY = std::max(box_.maxY, y);
}

// Stores the two ends and widens the box by them alone: an arc's centre and a curve's control
// points never pass through Widen. Returns the position after the ends, where the caller puts its
// remaining fields.
uint8_t* VafWriter::PutEnds(uint8_t* p, VafPoint start, VafPoint end) {
  Widen(start.x, start.y);
  Widen(end.x, end.y);
  PutPoint(p, start);
  PutPoint(p, end);
  return p;
}

void VafWriter::WriteHeader(int width, int height, int32_t xPixelsPerMetre,
                            int32_t yPixelsPerMetre) {
  uint8_t header[kVafHeaderLength];
  uint8_t* p = header;
  Put16(p, width);
  Put16(p, height);
  // Holds the place of minX, minY, maxX and maxY, which FinishFile writes over.
  for (int i = 0; i < 4; ++i) Put16(p, -1);
  WriteRecord(kVafHeader, header, sizeof header);

  uint8_t resolution[kVafResolutionLength];
  p = resolution;
  Put32(p, xPixelsPerMetre);
  Put32(p, yPixelsPerMetre);
  WriteRecord(kVafResolution, resolution, sizeof resolution);
}

void VafWriter::WriteCountRecord(uint8_t key) {
  uint8_t payload[kVafCountLength];
  uint8_t* p = payload;
  *p++ = key;
  // Holds the place of the value until FinishFile knows the count. The record must have its full
  // length now, as it is later patched where it stands.
  Put32(p, -1);
  WriteRecord(kVafCount, payload, sizeof payload);
}

void VafWriter::WriteLine(int x1, int y1, int x2, int y2) {
  ++counters_.lineCount;
  Widen(x1, y1);
  Widen(x2, y2);
  uint8_t payload[kVafLineLength];
  uint8_t* p = payload;
  Put16(p, x1);
  Put16(p, y1);
  Put16(p, x2);
  Put16(p, y2);
  WriteChecked(kVafLine, payload, sizeof payload);
}

void VafWriter::WriteArc(const VafArc& arc) {
  ++counters_.arcCount;
  uint8_t payload[kVafArcLength];
  uint8_t* p = PutEnds(payload, arc.start, arc.end);
  PutPoint(p, arc.centre);
  Put16(p, arc.radiusX);
  Put16(p, arc.radiusY);
  Put16(p, arc.angle1);
  Put16(p, arc.angle2);
  WriteChecked(kVafArc, payload, sizeof payload);
}

void VafWriter::WriteBezier(const VafBezier& bezier) {
  ++counters_.bezierCount;
  uint8_t payload[kVafBezierLength];
  uint8_t* p = PutEnds(payload, bezier.start, bezier.end);
  PutPoint(p, bezier.control1);
  PutPoint(p, bezier.control2);
  WriteChecked(kVafBezier, payload, sizeof payload);
}

void VafWriter::BeginObject() {
  ++counters_.objectCount;
  WriteChecked(kVafObjectBegin, nullptr, 0);
}

void VafWriter::EndObject() { WriteChecked(kVafObjectEnd, nullptr, 0); }

// Replaces the placeholders with the final counts and box, so it belongs after the last shape and
// before Close. If the flush fails, nothing is patched.
void VafWriter::FinishFile() {
  if (file_ == nullptr) return;
  // Records still in the stream buffer are written here; losing them is a failed write.
  if (std::fflush(file_) != 0 || std::ferror(file_)) {
    if (!vafWriteFailed_) writeErrno_ = errno;
    vafWriteFailed_ = true;
    return;
  }
  // A count record's key is the type of the record it counts; objects are counted by their begin
  // marks.
  const std::pair<uint8_t, int32_t> finalCounts[] = {
      {kVafLine, counters_.lineCount},
      {kVafArc, counters_.arcCount},
      {kVafBezier, counters_.bezierCount},
      {kVafObjectBegin, counters_.objectCount},
  };
  std::vector<uint8_t> payload;
  for (auto [key, value] : finalCounts) {
    // A file may lack the count record for a key; that total is then left out and is no error.
    if (!FindRecord(file_, kVafCount, key, kVafCountLength, payload)) continue;
    // Byte 0 of the payload is the key, so the value starts at byte 1.
    uint8_t* p = payload.data() + 1;
    Put32(p, value);
    if (!RewritePayload(file_, payload)) vafWriteFailed_ = true;
  }
  if (FindRecord(file_, kVafHeader, -1, kVafHeaderLength, payload)) {
    // Width and height take two bytes each and stay as written; the box starts at byte 4.
    uint8_t* p = payload.data() + 4;
    Put16(p, box_.minX);
    Put16(p, box_.minY);
    Put16(p, box_.maxX);
    Put16(p, box_.maxY);
    if (!RewritePayload(file_, payload)) vafWriteFailed_ = true;
  }
  // Patching leaves the stream in the middle of the file; back at the end, a later write is
  // appended and overwrites no record.
  std::fseek(file_, 0, SEEK_END);
}

// Changes the resolution of an existing file in place. The r+b mode keeps the contents and fails
// if the file does not exist; a file without a resolution record gives false and is not changed.
bool VafWriter::SetResolution(const std::filesystem::path& path, int32_t xPixelsPerMetre,
                              int32_t yPixelsPerMetre) {
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (f == nullptr) return false;
  std::vector<uint8_t> payload;
  bool ok = FindRecord(f, kVafResolution, -1, kVafResolutionLength, payload);
  if (ok) {
    uint8_t* p = payload.data();
    Put32(p, xPixelsPerMetre);
    Put32(p, yPixelsPerMetre);
    ok = RewritePayload(f, payload);
  }
  // fclose stands first so that the file is closed even when ok is already false.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace pixtra::vectoriser
