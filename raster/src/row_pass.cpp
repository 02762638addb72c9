#include "raster/row_pass.h"

#include <cstring>
#include <new>

namespace pixtra::raster {

namespace {

// Margin bytes before and after each window row: the white columns left of
// the image and right of the row, and room for 8-byte reads at the ends.
constexpr std::size_t kLead = 8;
constexpr std::size_t kTail = 16;

// Spreads the 8 pixels of a byte to every third bit: pixel bit i goes to bit
// 3 i, so three spread rows OR-ed together give the column triples of the
// neighbourhood code side by side, leftmost pixel highest.
constexpr std::array<uint32_t, 256> MakeSpread() {
  std::array<uint32_t, 256> spread{};
  for (unsigned v = 0; v < 256; ++v) {
    uint32_t s = 0;
    for (unsigned i = 0; i < 8; ++i) s |= ((v >> i) & 1u) << (3 * i);
    spread[v] = s;
  }
  return spread;
}
constexpr std::array<uint32_t, 256> kSpread = MakeSpread();

inline uint32_t Columns(const uint8_t* above, const uint8_t* current, const uint8_t* below,
                        std::size_t k) {
  return (kSpread[above[k]] << 2) | (kSpread[current[k]] << 1) | kSpread[below[k]];
}

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline uint8_t ResultBit(uint8_t entry) { return entry != kBecomesBlack ? 1 : 0; }

}  // namespace

PassTable CompilePassTable(const NeighbourhoodTable& table) {
  PassTable compiled;
  compiled.table = table;
  for (unsigned index = 0; index < compiled.pairs.size(); ++index) {
    const uint8_t left = table[index >> 3];
    const uint8_t right = table[index & 511u];
    const bool deleted = left == kDeleted || right == kDeleted;
    compiled.pairs[index] =
        static_cast<uint8_t>((ResultBit(left) << 1) | ResultBit(right) | (deleted ? 4 : 0));
  }
  return compiled;
}

RowPass::RowPass(std::size_t rowBytes, std::size_t width, RowLoop loop)
    : rowBytes_(rowBytes), width_(width < rowBytes * 8 ? width : rowBytes * 8), loop_(loop) {}

bool RowPass::Allocate() {
  stride_ = kLead + rowBytes_ + kTail;
  storage_.reset(new (std::nothrow) uint8_t[4 * stride_]);
  if (!storage_) return false;
  std::memset(storage_.get(), 0xFF, 4 * stride_);
  above_ = storage_.get() + kLead;
  current_ = above_ + stride_;
  below_ = current_ + stride_;
  raw_ = below_ + stride_;
  return true;
}

void RowPass::WhitenBeyondWidth(uint8_t* row) const {
  std::size_t k = width_ / 8;
  if (k >= rowBytes_) return;
  if (width_ % 8 != 0) {
    row[k] |= static_cast<uint8_t>(0xFFu >> (width_ % 8));
    ++k;
  }
  std::memset(row + k, 0xFF, rowBytes_ - k);
}

void RowPass::Load(uint8_t* slot, const uint8_t* source) const {
  if (source == nullptr) {
    std::memset(slot, 0xFF, rowBytes_);
    return;
  }
  std::memcpy(slot, source, rowBytes_);
  WhitenBeyondWidth(slot);
}

void RowPass::Begin(const PassTable& table, const uint8_t* first, const uint8_t* second) {
  table_ = &table;
  Load(above_, nullptr);
  Load(current_, first);
  Load(below_, second);
}

bool RowPass::Step(uint8_t* out, const uint8_t* next) {
  const bool changed = loop_ == RowLoop::kFast ? ProcessFast(out) : ProcessPerPixel(out);
  WhitenBeyondWidth(out);
  uint8_t* const spare = above_;
  above_ = current_;
  current_ = below_;
  below_ = spare;
  Load(below_, next);
  return changed;
}

// The reference form: one lookup per pixel, the running code shifted by three
// bits per pixel, the raw result one pixel to the right and shifted back.
bool RowPass::ProcessPerPixel(uint8_t* out) const {
  const NeighbourhoodTable& table = table_->table;
  unsigned code = 511;
  bool changed = false;
  for (std::size_t k = 0; k < rowBytes_ + 2; ++k) {
    unsigned result = 0;
    for (int bit = 7; bit >= 0; --bit) {
      code = ((code << 3) | (((above_[k] >> bit) & 1u) << 2) | (((current_[k] >> bit) & 1u) << 1) |
              ((below_[k] >> bit) & 1u)) &
             511u;
      const uint8_t entry = table[code];
      result = (result << 1) | ResultBit(entry);
      changed |= entry == kDeleted;
    }
    raw_[k] = static_cast<uint8_t>(result);
  }
  for (std::size_t k = 0; k < rowBytes_; ++k) {
    out[k] = static_cast<uint8_t>((raw_[k] << 1) | (raw_[k + 1] >> 7));
  }
  return changed;
}

// Same results as ProcessPerPixel. Each output byte takes the ten columns from
// the pixel left of it to the pixel right of it (30 bits) and looks up pixel
// pairs; 8-byte runs where all three rows and the columns beside them are
// uniform take the table's all-white or all-black entry without lookups.
bool RowPass::ProcessFast(uint8_t* out) const {
  const uint8_t* const a = above_;
  const uint8_t* const c = current_;
  const uint8_t* const b = below_;
  const uint8_t* const pairs = table_->pairs.data();
  const uint8_t whiteEntry = table_->table[511];
  const uint8_t blackEntry = table_->table[0];
  const uint8_t whiteByte = ResultBit(whiteEntry) ? 0xFF : 0x00;
  const uint8_t blackByte = ResultBit(blackEntry) ? 0xFF : 0x00;
  const std::size_t n = rowBytes_;

  unsigned flags = 0;     // bit 2 set when an entry 2 was hit
  uint32_t previous = 7;  // columns of byte k - 1; only its last column is used
  uint32_t columns = Columns(a, c, b, 0);
  std::size_t k = 0;
  while (k < n) {
    if ((k & 7) == 0 && k + 8 <= n) {
      const uint64_t wa = Load64(a + k), wc = Load64(c + k), wb = Load64(b + k);
      const unsigned left = a[k - 1] & c[k - 1] & b[k - 1] & 1u;
      const unsigned leftAny = (a[k - 1] | c[k - 1] | b[k - 1]) & 1u;
      const unsigned right = a[k + 8] & c[k + 8] & b[k + 8] & 0x80u;
      const unsigned rightAny = (a[k + 8] | c[k + 8] | b[k + 8]) & 0x80u;
      if ((wa & wc & wb) == ~uint64_t{0} && left && right) {
        std::memset(out + k, whiteByte, 8);
        flags |= whiteEntry == kDeleted ? 4u : 0u;
        k += 8;
        previous = 7;
        columns = Columns(a, c, b, k);
        continue;
      }
      if ((wa | wc | wb) == 0 && !leftAny && !rightAny) {
        std::memset(out + k, blackByte, 8);
        flags |= blackEntry == kDeleted ? 4u : 0u;
        k += 8;
        previous = 0;
        columns = Columns(a, c, b, k);
        continue;
      }
    }
    const uint32_t next = Columns(a, c, b, k + 1);
    const uint32_t v = ((previous & 7u) << 27) | (columns << 3) | (next >> 21);
    const uint8_t p01 = pairs[(v >> 18) & 4095u];
    const uint8_t p23 = pairs[(v >> 12) & 4095u];
    const uint8_t p45 = pairs[(v >> 6) & 4095u];
    const uint8_t p67 = pairs[v & 4095u];
    out[k] = static_cast<uint8_t>(((p01 & 3u) << 6) | ((p23 & 3u) << 4) | ((p45 & 3u) << 2) |
                                  (p67 & 3u));
    flags |= p01 | p23 | p45 | p67;
    previous = columns;
    columns = next;
    ++k;
  }
  return (flags & 4u) != 0;
}

}  // namespace pixtra::raster
