// Encapsulated PostScript back into vectors: a small interpreter for the
// path part of the language (numbers, the graphics state stack, the
// transformation matrix, moveto/lineto/curveto/arc and their relatives,
// the short names cairo's prolog binds to them, stroke and fill). Everything
// else is stepped over: procedures, strings, arrays, unknown operators.

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "affine.h"
#include "byte_cursor.h"
#include "drawing_builder.h"
#include "formats.h"

namespace pixtra::convert {

namespace {

constexpr double kRadian = std::numbers::pi / 180;
// Reaching the operand or gsave limit fails the file; reaching the path limit only drops further
// elements, in Add.
constexpr size_t kMaxOperands = 10000;
constexpr size_t kMaxStates = 256;
constexpr size_t kMaxPathElements = 1 << 22;

enum class Op { Line, Arc, Bezier, Move };
// A Line runs from a to b, a Bezier holds its start, two control points and end in order, and a
// Move uses a alone. Segments carry their own start point, so Emit needs no running position.
struct PathElement {
  Op op;
  Point a, b, c, d;  // device space; for arcs a = centre, b.x = radius, c = angles, d.x = reversed
};

// Reads the text once, front to back. Run splits it into tokens and pushes numbers on stack_;
// Operator takes them off and extends path_; a paint operator lets Emit pass the path to the
// builder. Definition records the file's own short names, which Operator looks up first. text_ is
// a view and out_ a reference, so the bytes and the builder must outlive this object.
class EpsInterpreter {
 public:
  EpsInterpreter(std::string_view text, DrawingBuilder& out) : text_(text), out_(out) {}

  // Stops at the first error, at the end of the text or at a second showpage. Shapes painted
  // between the first and second showpage still count.
  Status Run() {
    while (pos_ < text_.size()) {
      char ch = text_[pos_];
      if (ch == '%') {
        SkipLine();
      } else if (IsSpace(ch)) {
        ++pos_;
      } else if (ch == '(') {
        if (!SkipString()) return Status::Fail("EPS: Zeichenkette nicht abgeschlossen");
      } else if (ch == '<') {
        SkipHex();
      } else if (ch == '{') {
        if (!SkipProcedure()) return Status::Fail("EPS: Prozedur nicht abgeschlossen");
      } else if (ch == '[' || ch == ']' || ch == '}' || ch == '>' || ch == ')') {
        ++pos_;
        // Clearing here leaves just the array's own numbers on the stack, so in "[1 0 0 1 5 5]
        // concat" the operator finds its six operands as if the brackets were not there.
        if (ch == '[') stack_.clear();
      } else if (ch == '/') {
        ++pos_;
        Definition(Token());
        // Nothing pushed before a name may reach a later operator. For "/x 5 def" Definition
        // rewinds, the 5 is then pushed as usual, and def clears it as an unknown operator.
        stack_.clear();
      } else {
        std::string_view token = Token();
        // The branches above take every delimiter, so this is only a guard: without the step
        // forward an empty token would loop forever.
        if (token.empty()) {
          ++pos_;
          continue;
        }
        double v = 0;
        const char* e = token.data() + token.size();
        // from_chars does not accept a leading plus, so it is stepped over. The whole token must
        // be consumed to count as a number: "16#FF" stops at the # and goes to Operator as a name.
        auto r = std::from_chars(token.data() + (token[0] == '+'), e, v);
        if (r.ec == std::errc() && r.ptr == e) {
          // from_chars also parses words such as inf and nan, which would spread through every
          // later matrix product.
          if (!std::isfinite(v) || std::fabs(v) > 1e12) return Status::Fail("EPS: ungültige Zahl");
          if (stack_.size() >= kMaxOperands) return Status::Fail("EPS: zu viele Operanden");
          stack_.push_back(v);
        } else if (token == "showpage" && pageSeen_) {
          // The trailer may hold a second page; one is enough.
          break;
        } else {
          Status s = Operator(token);
          if (!s.ok()) return s;
        }
      }
    }
    return {};
  }

 private:
  static bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
  }
  static bool IsDelimiter(char c) {
    return IsSpace(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' ||
           c == '{' || c == '}' || c == '/' || c == '%';
  }
  void SkipLine() {
    while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
  }
  std::string_view Token() {
    size_t start = pos_;
    while (pos_ < text_.size() && !IsDelimiter(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // Starts on the opening parenthesis, which raises depth to 1. Inner pairs nest: "(a(b)c)" counts
  // 1, 2, 1, 0. A backslash takes the next character with it, so an escaped parenthesis does not
  // count.
  bool SkipString() {
    int depth = 0;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '\\') {
        ++pos_;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        return true;
      }
    }
    return false;
  }
  // For "<<" only the two signs are skipped, and Run reads the dictionary's contents as ordinary
  // tokens. A hex string without an end runs to the end of the text and is no error.
  void SkipHex() {
    ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '<') {  // dictionary begin
      ++pos_;
      return;
    }
    while (pos_ < text_.size() && text_[pos_] != '>') ++pos_;
    if (pos_ < text_.size()) ++pos_;
  }
  // Starts on the opening brace and leaves pos_ just behind the matching one; Definition relies on
  // that to cut out the body. Comments and strings are skipped whole because a brace inside them
  // must not change the depth.
  bool SkipProcedure() {
    int depth = 0;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '%') {
        SkipLine();
        continue;
      }
      if (c == '(') {
        if (!SkipString()) return false;
        continue;
      }
      ++pos_;
      if (c == '{') ++depth;
      if (c == '}' && --depth == 0) {
        stack_.clear();
        return true;
      }
    }
    return false;
  }

  // Copies the top n operands in the order they were pushed, so v[0] is the deepest of them. Older
  // operands stay, and with too few nothing is removed.
  bool Pop(size_t n, double* v) {
    if (stack_.size() < n) return false;
    for (size_t i = 0; i < n; ++i) v[i] = stack_[stack_.size() - n + i];
    stack_.resize(stack_.size() - n);
    return true;
  }

  Status Operator(std::string_view t) {
    // A name the file defined means what the file says, before any built-in.
    if (auto alias = aliases_.find(std::string(t)); alias != aliases_.end() && depth_ < 8) {
      // Nested abbreviations could multiply without end: a token expands
      // to at most kMaxExpansion operators.
      if (depth_ == 0) expansion_ = 0;
      if (++expansion_ > kMaxExpansion)
        return Status::Fail("EPS: Abkürzungen zu tief verschachtelt");
      ++depth_;
      Status s;
      for (const std::string& op : alias->second) {
        s = Operator(op);
        if (!s.ok()) break;
      }
      --depth_;
      return s;
    }
    double v[6];
    auto need = [&](size_t n) { return Pop(n, v); };
    if (t == "m" || t == "moveto") {
      if (!need(2)) return Missing(t);
      current_ = ctm_.Apply({v[0], v[1]});
      start_ = current_;
      hasCurrent_ = true;
      Add({Op::Move, current_, {}, {}, {}});
    } else if (t == "rmoveto") {
      if (!need(2) || !hasCurrent_) return Missing(t);
      // current_ is already in device space, so the offset goes through ApplyVector rather than
      // Apply; the translation must not be added a second time.
      Point d = ctm_.ApplyVector({v[0], v[1]});
      current_ = {current_.x + d.x, current_.y + d.y};
      start_ = current_;
      Add({Op::Move, current_, {}, {}, {}});
    } else if (t == "l" || t == "lineto" || t == "rlineto") {
      if (!need(2) || !hasCurrent_) return Missing(t);
      Point to = t == "rlineto" ? Point{current_.x + ctm_.ApplyVector({v[0], v[1]}).x,
                                        current_.y + ctm_.ApplyVector({v[0], v[1]}).y}
                                : ctm_.Apply({v[0], v[1]});
      Add({Op::Line, current_, to, {}, {}});
      current_ = to;
    } else if (t == "c" || t == "curveto" || t == "rcurveto") {
      if (!need(6) || !hasCurrent_) return Missing(t);
      Point p[3];
      for (int i = 0; i < 3; ++i) {
        Point q{v[2 * i], v[2 * i + 1]};
        if (t == "rcurveto") {
          // All three points are relative to the point where the curve starts, not to one another,
          // so current_ may change only after the loop.
          Point d = ctm_.ApplyVector(q);
          p[i] = {current_.x + d.x, current_.y + d.y};
        } else {
          p[i] = ctm_.Apply(q);
        }
      }
      Add({Op::Bezier, current_, p[0], p[1], p[2]});
      current_ = p[2];
    } else if (t == "h" || t == "closepath") {
      // The closing line is added only if there is a gap, and the current point returns to the
      // start, where a following lineto continues without a new moveto.
      if (hasCurrent_ && !(current_ == start_)) Add({Op::Line, current_, start_, {}, {}});
      current_ = start_;
    } else if (t == "re") {
      if (!need(4)) return Missing(t);
      // Each corner is transformed by itself, so a rotated matrix gives a rotated rectangle. For
      // 10 20 30 40 the corners are (10,20), (40,20), (40,60) and (10,60) in user space.
      Point p0 = ctm_.Apply({v[0], v[1]}), p1 = ctm_.Apply({v[0] + v[2], v[1]}),
            p2 = ctm_.Apply({v[0] + v[2], v[1] + v[3]}), p3 = ctm_.Apply({v[0], v[1] + v[3]});
      Add({Op::Move, p0, {}, {}, {}});
      Add({Op::Line, p0, p1, {}, {}});
      Add({Op::Line, p1, p2, {}, {}});
      Add({Op::Line, p2, p3, {}, {}});
      Add({Op::Line, p3, p0, {}, {}});
      current_ = start_ = p0;
      hasCurrent_ = true;
    } else if (t == "arc" || t == "arcn") {
      if (!need(5)) return Missing(t);
      ArcTo({v[0], v[1]}, v[2], v[3], v[4], t == "arcn");
    } else if (t == "S" || t == "stroke" || t == "f" || t == "fill" || t == "f*" || t == "eofill" ||
               t == "B" || t == "b") {
      // Stroke and fill both yield the bare outline; colour and line width are not recorded.
      Emit();
    } else if (t == "n" || t == "newpath" || t == "W" || t == "W*" || t == "clip" ||
               t == "eoclip" || t == "rectclip") {
      if (t == "rectclip") Pop(std::min<size_t>(4, stack_.size()), v);
      // A clip outline is dropped like a path ended by newpath, so it does not show up as a drawn
      // shape. No clip region is kept.
      path_.clear();
      hasCurrent_ = false;
    } else if (t == "q" || t == "gsave") {
      if (states_.size() >= kMaxStates) return Status::Fail("EPS: zu viele gsave");
      // Only the matrix is saved. The path, the current point and the operands carry on across
      // gsave and grestore, and a grestore without a partner is ignored.
      states_.push_back(ctm_);
    } else if (t == "Q" || t == "grestore") {
      if (!states_.empty()) {
        ctm_ = states_.back();
        states_.pop_back();
      }
    } else if (t == "cm" || t == "concat") {
      if (!need(6)) return Missing(t);
      // The new matrix applies first and the old one after it, so "2 2 scale" following "10 0
      // translate" takes x = 3 to 6 and then to 16. Swapping the two would scale the translation
      // as well.
      ctm_ = Matrix{v[0], v[1], v[2], v[3], v[4], v[5]}.Then(ctm_);
    } else if (t == "translate") {
      if (!need(2)) return Missing(t);
      ctm_ = Matrix{1, 0, 0, 1, v[0], v[1]}.Then(ctm_);
    } else if (t == "scale") {
      if (!need(2)) return Missing(t);
      ctm_ = Matrix{v[0], 0, 0, v[1], 0, 0}.Then(ctm_);
    } else if (t == "rotate") {
      if (!need(1)) return Missing(t);
      double r = v[0] * kRadian;
      ctm_ = Matrix{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0}.Then(ctm_);
    } else if (t == "showpage") {
      pageSeen_ = true;
      stack_.clear();
    } else if (t == "pop") {
      if (!stack_.empty()) stack_.pop_back();
    } else if (t == "w" || t == "setlinewidth" || t == "J" || t == "j" || t == "M" ||
               t == "setlinecap" || t == "setlinejoin" || t == "setmiterlimit" || t == "g" ||
               t == "setgray") {
      // The value is taken off so that it cannot pass for a coordinate later. Unlike in the path
      // operators, a missing operand is no error here.
      Pop(std::min<size_t>(1, stack_.size()), v);
    } else if (t == "rg" || t == "setrgbcolor") {
      Pop(std::min<size_t>(3, stack_.size()), v);
    } else {
      // How many operands it takes is unknown, and leftovers could be read as coordinates by the
      // next operator.
      stack_.clear();  // an operator we do not know eats what it wants
    }
    return {};
  }

  // Abbreviations as prologs define them: "/l { lineto } bind def" or
  // "/l /lineto load def". Only bodies made of operator names are kept;
  // anything else is stepped over like any other procedure.
  void Definition(std::string_view name) {
    // Where the text does not have one of the two forms, pos_ goes back to this place and Run
    // reads what follows normally. An unclosed body is thus met again by Run, which reports it.
    size_t save = pos_;
    auto skipSpace = [&] {
      while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    };
    skipSpace();
    std::vector<std::string> body;
    if (pos_ < text_.size() && text_[pos_] == '{') {
      size_t start = pos_ + 1;
      if (!SkipProcedure()) {
        pos_ = save;
        return;
      }
      std::string_view inner = text_.substr(start, pos_ - 1 - start);
      size_t i = 0;
      while (i < inner.size()) {
        while (i < inner.size() && IsSpace(inner[i])) ++i;
        size_t b = i;
        while (i < inner.size() && !IsDelimiter(inner[i])) ++i;
        if (i == b) {
          if (i < inner.size()) body.clear(), i = inner.size();  // not a plain list of names
          break;
        }
        std::string_view tok = inner.substr(b, i - b);
        // A number, a nested delimiter or a ninth name empties the body. The definition is then
        // not stored, and the name keeps whatever meaning it had.
        if (std::isdigit(static_cast<unsigned char>(tok[0])) || tok[0] == '-' || tok[0] == '.' ||
            body.size() >= 8) {
          body.clear();
          break;
        }
        body.emplace_back(tok);
      }
    } else if (pos_ < text_.size() && text_[pos_] == '/') {
      ++pos_;
      std::string_view op = Token();
      skipSpace();
      if (Token() != "load") {
        pos_ = save;
        return;
      }
      body.emplace_back(op);
    } else {
      pos_ = save;
      return;
    }
    skipSpace();
    std::string_view next = Token();
    if (next == "bind") {
      skipSpace();
      next = Token();
    }
    if (next == "def" && !body.empty() && aliases_.size() < 1000 && !name.empty()) {
      // Names in the body are looked up when used, not now, so a later redefinition of one of them
      // takes effect here too.
      aliases_[std::string(name)] = std::move(body);
    }
    stack_.clear();
  }

  Status Missing(std::string_view op) {
    return Status::Fail("EPS: Operanden fehlen bei " + std::string(op));
  }

  void Add(const PathElement& e) {
    // A dropped element does not stop the caller from moving the current point on.
    if (path_.size() < kMaxPathElements) path_.push_back(e);
  }

  // Joins the arc to the current point with a line, or starts a subpath if there is none. A radius
  // of zero or less leaves path and point untouched.
  void ArcTo(Point c, double r, double a1, double a2, bool negative) {
    if (!(r > 0)) return;
    if (negative) {
      while (a2 > a1) a2 -= 360;
    } else {
      while (a2 < a1) a2 += 360;
    }
    // The loops above put the end on the proper side of the start: "arc" from 350 to 10 becomes
    // 350 to 370. A longer turn, such as 0 to 720, is cut to one full circle.
    if (std::fabs(a2 - a1) > 360) a2 = a1 + (negative ? -360 : 360);
    auto at = [&](double deg) {
      return ctm_.Apply({c.x + r * std::cos(deg * kRadian), c.y + r * std::sin(deg * kRadian)});
    };
    Point start = at(a1);
    if (hasCurrent_ && !(current_ == start)) Add({Op::Line, current_, start, {}, {}});
    if (!hasCurrent_) {
      start_ = start;
      Add({Op::Move, start, {}, {}, {}});
    }
    double scale = 1;
    bool mirrored = false;
    // An arc element has a single radius, so it fits only where the matrix keeps circles round;
    // otherwise the else branch draws short lines.
    if (ctm_.Conformal(scale, mirrored)) {
      Point dc = ctm_.Apply(c);
      Point ref = ctm_.ApplyVector({1, 0});
      double rot = std::atan2(ref.y, ref.x) / kRadian;
      // rot is the direction of the user x axis in device space. A mirroring matrix reverses the
      // turn, so angles are then subtracted. The element stores the smaller angle first and keeps
      // the direction in d.x: unrotated, "arcn" from 90 to 0 is stored as 0, 90 and reversed.
      double d1 = mirrored ? rot - a1 : rot + a1, d2 = mirrored ? rot - a2 : rot + a2;
      bool ccw = (d2 > d1);
      PathElement e{
          Op::Arc, dc, {r * scale, 0}, {ccw ? d1 : d2, ccw ? d2 : d1}, {ccw ? 0.0 : 1.0, 0}};
      Add(e);
    } else {
      // Steps of about five degrees: 72 lines for a full circle, and at least two for a tiny arc.
      int n = std::clamp(int(std::fabs(a2 - a1) / 5), 2, 144);
      Point last = start;
      for (int i = 1; i <= n; ++i) {
        Point p = at(a1 + (a2 - a1) * i / n);
        Add({Op::Line, last, p, {}, {}});
        last = p;
      }
    }
    current_ = at(a2);
    hasCurrent_ = true;
  }

  // Each subpath becomes an object of its own, begun at its first segment, so a lone moveto
  // creates none. Afterwards the path is empty and there is no current point; a lineto right after
  // stroke fails.
  void Emit() {
    bool open = false;
    for (const PathElement& e : path_) {
      switch (e.op) {
        case Op::Move:
          if (open) out_.EndObject();
          open = false;
          break;
        case Op::Line:
          if (!open) out_.BeginObject();
          open = true;
          if (!(e.a == e.b)) out_.Line(e.a, e.b);
          break;
        case Op::Bezier:
          if (!open) out_.BeginObject();
          open = true;
          out_.Bezier(e.a, e.b, e.c, e.d);
          break;
        case Op::Arc:
          if (!open) out_.BeginObject();
          open = true;
          out_.Arc(e.a, e.b.x, e.c.x, e.c.y, e.d.x != 0);
          break;
      }
    }
    if (open) out_.EndObject();
    path_.clear();
    hasCurrent_ = false;
  }

  std::string_view text_;
  size_t pos_ = 0;
  DrawingBuilder& out_;
  std::vector<double> stack_;
  std::vector<Matrix> states_;
  Matrix ctm_;
  std::vector<PathElement> path_;
  // Kept in device space, so a matrix change in the middle of a path does not move points already
  // placed.
  Point current_, start_;
  bool hasCurrent_ = false;
  bool pageSeen_ = false;
  std::map<std::string, std::vector<std::string>> aliases_;
  int depth_ = 0;
  int expansion_ = 0;
  static constexpr int kMaxExpansion = 1000;
};

}  // namespace

Result<Drawing> ReadEps(Bytes bytes, const ConvertSettings& s) {
  // A DOS EPS binary header points at the PostScript section.
  if (bytes.size() >= 4 && bytes[0] == 0xC5 && bytes[1] == 0xD0 && bytes[2] == 0xD3 &&
      bytes[3] == 0xC6) {
    ByteCursor in(bytes);
    uint32_t magic = 0, offset = 0, length = 0;
    // The offset is tested first, so the subtraction that follows cannot wrap around.
    if (!in.U32(magic) || !in.U32(offset) || !in.U32(length) || offset > bytes.size() ||
        length > bytes.size() - offset) {
      return Status::Fail("EPS: ungültiger Binärkopf");
    }
    bytes = bytes.subspan(offset, length);
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.substr(0, 2) != "%!") return Status::Fail("Keine PostScript-Datei");
  // PostScript's unit is 1/72 inch, about 0.353 mm, with y pointing up.
  DrawingBuilder builder(25.4 / 72, true);
  EpsInterpreter eps(text, builder);
  Status run = eps.Run();
  // An error discards the shapes already collected.
  if (!run.ok()) return run;
  return builder.Finish(s);
}

}  // namespace pixtra::convert
