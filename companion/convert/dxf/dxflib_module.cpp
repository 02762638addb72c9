// The DXF module: dxflib behind the plain interface of dxf_library_api.h.

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "dxf_library_api.h"

namespace {

// dxflib's own writer flushes its stream after every line; this one hands
// every group to the caller's output. dxflib only takes a DL_WriterA, whose
// stream is opened on the null device and never used.
class GroupWriter : public DL_WriterA {
 public:
  GroupWriter(const PixtraDxfOutput& out, DL_Codes::version version)
      : DL_WriterA("/dev/null", version), out_(out) {}

  void dxfReal(int gc, double value) const override { out_.Real(out_.closure, gc, value); }
  void dxfInt(int gc, int value) const override { out_.Int(out_.closure, gc, value); }
  void dxfHex(int gc, int value) const override {
    char text[16];
    auto r = std::to_chars(text, text + sizeof text, static_cast<unsigned>(value), 16);
    for (char* c = text; c != r.ptr; ++c) *c = static_cast<char>(std::toupper(*c));
    std::string hex(text, r.ptr);
    if (gc == 5 && textStyle_ == TextStyle::kRecording) textStyleHandle_ = hex;
    // dxflib refers the dimension style to its text style by a handle it
    // keeps only for a style named "Standard", else by whatever its memory
    // held: the handle of the style written instead.
    if (gc == 340 && textStyle_ == TextStyle::kReferring) hex = textStyleHandle_;
    dxfString(gc, hex);
    if (!trackOwners_) return;
    // dxflib's OBJECTS section names no owners, which CAD programs take
    // for a damaged file. Every dictionary comes before its entries, so
    // the entries (group 350) of the object last begun (group 5) are
    // known when their own records begin.
    if (gc == 5) {
      auto owner = owners_.find(hex);
      dxfString(330, owner == owners_.end() ? std::string("0") : owner->second);
      current_ = hex;
    } else if (gc == 350) {
      owners_.emplace(hex, current_);
    }
  }
  // Between these calls every object handle is followed by its owner.
  void BeginObjects() const { trackOwners_ = true; }
  void EndObjects() const { trackOwners_ = false; }
  // The text style's record is written (kRecording), then the dimension
  // style that refers to it (kReferring).
  enum class TextStyle { kNone, kRecording, kReferring };
  void SetTextStyle(TextStyle state) const { textStyle_ = state; }
  void dxfString(int gc, const char* value) const override {
    out_.String(out_.closure, gc, value, std::strlen(value));
  }
  void dxfString(int gc, const std::string& value) const override {
    out_.String(out_.closure, gc, value.data(), value.size());
  }

 private:
  const PixtraDxfOutput& out_;
  // dxflib's writers are const; the owner table is bookkeeping of the output.
  mutable bool trackOwners_ = false;
  mutable std::map<std::string, std::string> owners_;
  mutable std::string current_;
  mutable TextStyle textStyle_ = TextStyle::kNone;
  mutable std::string textStyleHandle_ = "0";
};

struct Writer {
  Writer(const PixtraDxfOutput& out, bool r2000, const char* layer)
      : version(r2000 ? DL_Codes::AC1015 : DL_Codes::AC1009),
        w(out, version),
        layer(layer),
        attributes(layer, 256, -1, "BYLAYER", 1.0) {
    // out() is dxflib's only way to set the version its entity writers follow.
    std::unique_ptr<DL_WriterA>(dxf.out("/dev/null", version));
  }
  DL_Codes::version version;
  DL_Dxf dxf;
  GroupWriter w;
  std::string layer;
  DL_Attributes attributes;
  bool failed = false;
};

// Runs a step of the writer; running out of memory fails the file instead
// of unwinding into the caller.
template <class Step>
void Guarded(void* writer, Step step) {
  auto* wr = static_cast<Writer*>(writer);
  if (wr->failed) return;
  try {
    step(*wr);
  } catch (const std::exception&) {
    wr->failed = true;
  }
}

void* OpenWriter(const PixtraDxfOutput* out, bool r2000, const char* layer) {
  try {
    return new Writer(*out, r2000, layer);
  } catch (const std::exception&) {
    return nullptr;
  }
}

void Header(void* writer) {
  Guarded(writer, [](Writer& wr) { wr.dxf.writeHeader(wr.w); });
}

void Tables(void* writer, int lineWeight) {
  Guarded(writer, [lineWeight](Writer& wr) {
    DL_Dxf& dxf = wr.dxf;
    GroupWriter& w = wr.w;
    w.sectionEnd();
    w.sectionTables();
    dxf.writeVPort(w);
    w.tableLinetypes(3);
    dxf.writeLinetype(w, DL_LinetypeData("BYBLOCK", "BYBLOCK", 0, 0, 0.0));
    dxf.writeLinetype(w, DL_LinetypeData("BYLAYER", "BYLAYER", 0, 0, 0.0));
    dxf.writeLinetype(w, DL_LinetypeData("CONTINUOUS", "Continuous", 0, 0, 0.0));
    w.tableEnd();
    bool ownLayer = wr.layer != "0";
    w.tableLayers(ownLayer ? 2 : 1);
    dxf.writeLayer(w, DL_LayerData("0", 0), DL_Attributes("", 7, lineWeight, "CONTINUOUS", 1.0));
    if (ownLayer) {
      dxf.writeLayer(w, DL_LayerData(wr.layer, 0),
                     DL_Attributes("", 7, lineWeight, "CONTINUOUS", 1.0));
    }
    w.tableEnd();
    w.tableStyle(1);
    w.SetTextStyle(GroupWriter::TextStyle::kRecording);
    dxf.writeStyle(w, DL_StyleData("standard", 0, 2.5, 1.0, 0.0, 0, 2.5, "txt", ""));
    w.SetTextStyle(GroupWriter::TextStyle::kNone);
    w.tableEnd();
    dxf.writeView(w);
    dxf.writeUcs(w);
    w.tableAppid(1);
    dxf.writeAppid(w, "ACAD");
    w.tableEnd();
    w.SetTextStyle(GroupWriter::TextStyle::kReferring);
    dxf.writeDimStyle(w, 1, 1, 1, 1, 1);
    w.SetTextStyle(GroupWriter::TextStyle::kNone);
    if (wr.version == DL_Codes::AC1015) {  // R12 has no BLOCK_RECORD table
      dxf.writeBlockRecord(w);
      w.tableEnd();
    }
    w.sectionEnd();
    w.sectionBlocks();
    dxf.writeBlock(w, DL_BlockData("*Model_Space", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(w, "*Model_Space");
    dxf.writeBlock(w, DL_BlockData("*Paper_Space", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(w, "*Paper_Space");
    w.sectionEnd();
    w.sectionEntities();
  });
}

void Line(void* writer, double x1, double y1, double x2, double y2) {
  Guarded(writer, [&](Writer& wr) {
    wr.dxf.writeLine(wr.w, DL_LineData(x1, y1, 0, x2, y2, 0), wr.attributes);
  });
}

void Polyline(void* writer, int vertices) {
  Guarded(writer, [&](Writer& wr) {
    wr.dxf.writePolyline(wr.w, DL_PolylineData(vertices, 0, 0, 0), wr.attributes);
  });
}

void Vertex(void* writer, double x, double y) {
  Guarded(writer, [&](Writer& wr) { wr.dxf.writeVertex(wr.w, DL_VertexData(x, y, 0, 0)); });
}

void PolylineEnd(void* writer) {
  Guarded(writer, [](Writer& wr) { wr.dxf.writePolylineEnd(wr.w); });
}

void Circle(void* writer, double cx, double cy, double radius) {
  Guarded(writer, [&](Writer& wr) {
    wr.dxf.writeCircle(wr.w, DL_CircleData(cx, cy, 0, radius), wr.attributes);
  });
}

void Arc(void* writer, double cx, double cy, double radius, double angle1, double angle2) {
  Guarded(writer, [&](Writer& wr) {
    wr.dxf.writeArc(wr.w, DL_ArcData(cx, cy, 0, radius, angle1, angle2), wr.attributes);
  });
}

void Bezier(void* writer, const double* points) {
  Guarded(writer, [points](Writer& wr) {
    wr.dxf.writeSpline(wr.w, DL_SplineData(3, 8, 4, 0, 8), wr.attributes);
    for (int i = 0; i < 4; ++i) {
      wr.dxf.writeControlPoint(wr.w, DL_ControlPointData(points[2 * i], points[2 * i + 1], 0, 1));
    }
    for (double k : {0, 0, 0, 0, 1, 1, 1, 1}) wr.dxf.writeKnot(wr.w, DL_KnotData(k));
  });
}

bool Finish(void* writer) {
  Guarded(writer, [](Writer& wr) {
    wr.w.sectionEnd();
    if (wr.version == DL_Codes::AC1015) {
      wr.w.BeginObjects();
      wr.dxf.writeObjects(wr.w);
      wr.dxf.writeObjectsEnd(wr.w);
      wr.w.EndObjects();
    }
    wr.w.dxfEOF();
  });
  return !static_cast<Writer*>(writer)->failed;
}

void CloseWriter(void* writer) { delete static_cast<Writer*>(writer); }

// dxflib's entities, handed on as plain values.
class EntityReader : public DL_CreationAdapter {
 public:
  explicit EntityReader(const PixtraDxfEntities& e) : e_(e) {}

  void addBlock(const DL_BlockData& d) override {
    e_.Block(e_.closure, d.name.c_str(), d.bpx, d.bpy);
  }
  void endBlock() override { e_.EndBlock(e_.closure); }
  void addInsert(const DL_InsertData& d) override {
    e_.Insert(e_.closure, d.name.c_str(), d.ipx, d.ipy, d.sx, d.sy, d.angle, d.cols, d.rows,
              d.colSp, d.rowSp, Mirrored());
  }
  void addLine(const DL_LineData& l) override {
    e_.Line(e_.closure, l.x1, l.y1, l.x2, l.y2, Mirrored());
  }
  void addArc(const DL_ArcData& a) override {
    e_.Arc(e_.closure, a.cx, a.cy, a.radius, a.angle1, a.angle2, Mirrored());
  }
  void addCircle(const DL_CircleData& c) override {
    e_.Circle(e_.closure, c.cx, c.cy, c.radius, Mirrored());
  }
  void addPolyline(const DL_PolylineData& p) override {
    e_.Polyline(e_.closure, p.flags, Mirrored());
  }
  void addVertex(const DL_VertexData& v) override {
    e_.Vertex(e_.closure, v.x, v.y, v.bulge, Mirrored());
  }
  void endSequence() override { e_.EndSequence(e_.closure); }
  void addSpline(const DL_SplineData& s) override {
    e_.Spline(e_.closure, static_cast<int>(s.degree));
  }
  void addControlPoint(const DL_ControlPointData& c) override {
    e_.ControlPoint(e_.closure, c.x, c.y, Mirrored());
  }
  void addKnot(const DL_KnotData& k) override { e_.Knot(e_.closure, k.k); }
  void addFitPoint(const DL_FitPointData& f) override {
    e_.FitPoint(e_.closure, f.x, f.y, Mirrored());
  }
  void setVariableInt(const std::string& key, int value, int) override {
    e_.VariableInt(e_.closure, key.c_str(), value);
  }
  void setVariableVector(const std::string& key, double v1, double v2, double, int) override {
    e_.VariableVector(e_.closure, key.c_str(), v1, v2);
  }

 private:
  bool Mirrored() { return getExtrusion() && getExtrusion()->getDirection()[2] < 0; }
  const PixtraDxfEntities& e_;
};

int Read(const char* text, size_t size, const PixtraDxfEntities* entities, char* message,
         size_t messageSize) {
  try {
    std::istringstream in(std::string(text, size));
    EntityReader reader(*entities);
    DL_Dxf dxf;
    return dxf.in(in, &reader) ? kPixtraDxfRead : kPixtraDxfUnreadable;
  } catch (const std::exception& e) {
    // dxflib converts numbers with the throwing standard functions.
    if (messageSize > 0) {
      std::strncpy(message, e.what(), messageSize - 1);
      message[messageSize - 1] = '\0';
    }
    return kPixtraDxfFailed;
  }
}

constexpr PixtraDxfLibrary kLibrary = {kPixtraDxfAbi, Read,     OpenWriter, Header,      Tables,
                                       Line,          Polyline, Vertex,     PolylineEnd, Circle,
                                       Arc,           Bezier,   Finish,     CloseWriter};

}  // namespace

extern "C" __attribute__((visibility("default"))) const PixtraDxfLibrary* pixtra_dxf_library() {
  return &kLibrary;
}
