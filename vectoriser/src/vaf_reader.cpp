/*
 * Reads a VAF file into a document of header, resolution, counts and drawing elements in file
 * order. ReadVafFile loads all bytes and ParseVaf walks them record by record, each with a type, a
 * length and a payload. Any cut-off or too short record fails the whole read with its byte offset.
 * The document's methods then answer queries, such as whether the header's box agrees with the
 * elements.
 */
#include "vectoriser/vaf_reader.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "byte_cursor.h"

namespace pixtra::vectoriser {

namespace {

bool ReadPoint(ByteCursor& c, VafPoint& p) { return c.ReadI16(p.x) && c.ReadI16(p.y); }

VafReadResult Failure(std::string message) {
  VafReadResult r;
  r.message = std::move(message);
  return r;
}

std::string At(size_t offset) { return " (Byte " + std::to_string(offset) + ")"; }

}  // namespace

// The first count with this key wins if it occurs more than once; -1 means there is none.
int32_t VafDocument::CountFor(uint8_t key) const {
  for (const VafCount& c : counts) {
    if (c.key == key) return c.value;
  }
  return -1;
}

int64_t VafDocument::RecordsOf(uint8_t type) const {
  auto it = recordsPerType.find(type);
  return it == recordsPerType.end() ? 0 : it->second;
}

// Uses end points only: the bulge of an arc and the control points of a Bezier do not widen the
// box.
VafBox VafDocument::DrawingBox() const {
  VafBox box;
  auto widen = [&box](VafPoint p) {
    box.minX = std::min<int32_t>(box.minX, p.x);
    box.minY = std::min<int32_t>(box.minY, p.y);
    box.maxX = std::max<int32_t>(box.maxX, p.x);
    box.maxY = std::max<int32_t>(box.maxY, p.y);
  };
  for (const VafElement& e : elements) {
    if (const auto* l = std::get_if<VafLine>(&e)) {
      widen(l->from);
      widen(l->to);
    } else if (const auto* a = std::get_if<VafArc>(&e)) {
      widen(a->start);
      widen(a->end);
    } else if (const auto* b = std::get_if<VafBezier>(&e)) {
      widen(b->start);
      widen(b->end);
    }
  }
  return box;
}

bool VafDocument::HeaderBoxMatches() const {
  VafBox box = DrawingBox();
  // Header fields are 16 bits wide, so the computed 32-bit bounds are narrowed the same way before
  // comparing. Without a header the answer is false.
  return hasHeader && header.minX == static_cast<int16_t>(box.minX) &&
         header.minY == static_cast<int16_t>(box.minY) &&
         header.maxX == static_cast<int16_t>(box.maxX) &&
         header.maxY == static_cast<int16_t>(box.maxY);
}

// Empty input is a success with an empty document, so callers that need a header must check
// hasHeader.
VafReadResult ParseVaf(std::span<const uint8_t> bytes) {
  VafReadResult result;
  VafDocument& doc = result.document;
  doc.fileSize = bytes.size();
  ByteCursor cursor(bytes);
  while (!cursor.AtEnd()) {
    size_t recordStart = cursor.offset();
    uint8_t type;
    uint16_t length;
    ByteCursor p(std::span<const uint8_t>{});
    // Take hands the payload to its own cursor and moves the main one past it. Fields are
    // therefore read within the record's bounds, and the next record starts in the right place
    // however many were used.
    if (!cursor.ReadU8(type) || !cursor.ReadU16(length) || !cursor.Take(length, p)) {
      return Failure("VAF-Datei unvollständig: Satz abgeschnitten" + At(recordStart));
    }
    // Counts unknown types and repeated headers as well, so it can exceed what the document
    // stores.
    ++doc.recordsPerType[type];
    bool fieldsOk = true;
    switch (type) {
      case kVafHeader: {
        VafHeader h;
        fieldsOk = p.ReadI16(h.width) && p.ReadI16(h.height) && p.ReadI16(h.minX) &&
                   p.ReadI16(h.minY) && p.ReadI16(h.maxX) && p.ReadI16(h.maxY);
        // Only the first header is kept; later ones are still checked for length. Resolution
        // records follow the same rule.
        if (fieldsOk && !doc.hasHeader) {
          doc.header = h;
          doc.hasHeader = true;
        }
        break;
      }
      case kVafResolution: {
        VafResolution r;
        fieldsOk = p.ReadI32(r.xPixelsPerMetre) && p.ReadI32(r.yPixelsPerMetre);
        if (fieldsOk && !doc.hasResolution) {
          doc.resolution = r;
          doc.hasResolution = true;
        }
        break;
      }
      case kVafCount: {
        VafCount c;
        // Repeated keys are all stored, in file order.
        fieldsOk = p.ReadU8(c.key) && p.ReadI32(c.value);
        if (fieldsOk) doc.counts.push_back(c);
        break;
      }
      case kVafLine: {
        VafLine l;
        fieldsOk = ReadPoint(p, l.from) && ReadPoint(p, l.to);
        if (fieldsOk) doc.elements.emplace_back(l);
        break;
      }
      case kVafArc: {
        VafArc a;
        fieldsOk = ReadPoint(p, a.start) && ReadPoint(p, a.end) && ReadPoint(p, a.centre) &&
                   p.ReadI16(a.radiusX) && p.ReadI16(a.radiusY) && p.ReadI16(a.angle1) &&
                   p.ReadI16(a.angle2);
        if (fieldsOk) doc.elements.emplace_back(a);
        break;
      }
      case kVafBezier: {
        VafBezier b;
        fieldsOk = ReadPoint(p, b.start) && ReadPoint(p, b.end) && ReadPoint(p, b.control1) &&
                   ReadPoint(p, b.control2);
        if (fieldsOk) doc.elements.emplace_back(b);
        break;
      }
      case kVafObjectBegin:
        doc.elements.emplace_back(VafObjectBegin{});
        break;
      case kVafObjectEnd:
        doc.elements.emplace_back(VafObjectEnd{});
        break;
      default:
        break;  // unknown type: skipped by its length
    }
    // Only missing bytes are an error. A line needs 8, so a length of 6 fails, while 10 passes and
    // the last two are ignored.
    if (!fieldsOk) {
      // Failure starts from a fresh result, so nothing parsed so far reaches the caller.
      return Failure("VAF-Datei fehlerhaft: Satz vom Typ " + std::to_string(type) + " zu kurz" +
                     At(recordStart));
    }
  }
  result.ok = true;
  return result;
}

VafReadResult ReadVafFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failure("VAF-Datei kann nicht geöffnet werden: " + path.string());
  // The empty braces make a default iterator, which marks the end of the stream.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) return Failure("VAF-Datei kann nicht gelesen werden: " + path.string());
  return ParseVaf(bytes);
}

}  // namespace pixtra::vectoriser
