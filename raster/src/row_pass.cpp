#include "raster/row_pass.h"

#include <algorithm>
#include <bit>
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

// Index k may be -1 (the white margin left of the row).
inline uint32_t Columns(const uint8_t* above, const uint8_t* current, const uint8_t* below,
                        std::ptrdiff_t k) {
  return (kSpread[above[k]] << 2) | (kSpread[current[k]] << 1) | kSpread[below[k]];
}

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

static_assert(std::endian::native == std::endian::little);

// Eight bytes as one word with the leftmost pixel in the top bit.
inline uint64_t LoadPixels(const uint8_t* p) { return __builtin_bswap64(Load64(p)); }

inline void StorePixels(uint8_t* p, uint64_t v, std::size_t bytes) {
  const uint64_t swapped = __builtin_bswap64(v);
  std::memcpy(p, &swapped, bytes);
}

// A row's 64 pixels from k with both horizontal neighbours of each, combined
// by `op`: the pixel left of the word comes from byte k - 1, the one right of
// it from byte k + 8.
template <typename Op>
inline uint64_t Horizontal(const uint8_t* row, std::size_t k, Op op) {
  const uint8_t* const p = row + k;
  const uint64_t v = LoadPixels(p);
  const uint64_t left = (v >> 1) | (uint64_t{p[-1] & 1u} << 63);
  const uint64_t right = (v << 1) | (p[8] >> 7);
  return op(op(v, left), right);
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
  bool anyWhite = true, allWhite = true;
  for (unsigned code = 0; code < 512; ++code) {
    anyWhite = anyWhite && table[code] == (code != 0 ? kBecomesWhite : kBecomesBlack);
    allWhite = allWhite && table[code] == (code == 511 ? kBecomesWhite : kBecomesBlack);
  }
  compiled.kind = anyWhite   ? PassTable::Kind::kAnyWhite
                  : allWhite ? PassTable::Kind::kAllWhite
                             : PassTable::Kind::kLookup;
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
  bool changed = false;
  if (loop_ == RowLoop::kPerPixel) {
    changed = ProcessPerPixel(out);
  } else if (table_->kind != PassTable::Kind::kLookup) {
    ProcessBitwise(out);
  } else {
    changed = ProcessLookup(out);
  }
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

// Same results as ProcessPerPixel for bytes k0 to k1 - 1. Each output byte
// takes the ten columns from the pixel left of it to the pixel right of it
// (30 bits) and looks up pixel pairs. Returns the OR of the pair entries.
unsigned RowPass::ProcessBytes(uint8_t* out, std::size_t k0, std::size_t k1) const {
  const uint8_t* const a = above_;
  const uint8_t* const c = current_;
  const uint8_t* const b = below_;
  const uint8_t* const pairs = table_->pairs.data();
  const auto first = static_cast<std::ptrdiff_t>(k0);
  uint32_t previous = Columns(a, c, b, first - 1);  // only its last column is used
  uint32_t columns = Columns(a, c, b, first);
  unsigned flags = 0;
  for (std::size_t k = k0; k < k1; ++k) {
    const uint32_t next = Columns(a, c, b, static_cast<std::ptrdiff_t>(k) + 1);
    const uint32_t v = ((previous & 7u) << 27) | (columns << 3) | (next >> 21);
    const uint8_t p01 = pairs[(v >> 18) & 4095u];
    const uint8_t p23 = pairs[(v >> 12) & 4095u];
    const uint8_t p45 = pairs[(v >> 6) & 4095u];
    const uint8_t p67 = pairs[v & 4095u];
    const auto result = static_cast<uint8_t>(((p01 & 3u) << 6) | ((p23 & 3u) << 4) |
                                             ((p45 & 3u) << 2) | (p67 & 3u));
    out[k] = result;
    flags |= p01 | p23 | p45 | p67;
    previous = columns;
    columns = next;
  }
  return flags;
}

// The whole row: chunks where all three rows and the columns beside them are
// uniform take the table's all-white or all-black entry without lookups.
bool RowPass::ProcessLookup(uint8_t* out) const {
  const uint8_t* const a = above_;
  const uint8_t* const c = current_;
  const uint8_t* const b = below_;
  const uint8_t whiteEntry = table_->table[511];
  const uint8_t blackEntry = table_->table[0];
  const uint8_t whiteByte = ResultBit(whiteEntry) ? 0xFF : 0x00;
  const uint8_t blackByte = ResultBit(blackEntry) ? 0xFF : 0x00;
  const std::size_t n = rowBytes_;
  unsigned flags = 0;  // bit 2 set when an entry 2 was hit
  for (std::size_t k0 = 0; k0 < n; k0 += kChunkBytes) {
    const std::size_t k1 = std::min(k0 + kChunkBytes, n);
    if (k1 - k0 == kChunkBytes) {
      const uint8_t *const pa = a + k0, *const pc = c + k0, *const pb = b + k0;
      const uint64_t wa = Load64(pa), wc = Load64(pc), wb = Load64(pb);
      const std::ptrdiff_t l = -1, r = kChunkBytes;
      const bool sidesWhite = (pa[l] & pc[l] & pb[l] & 1u) && (pa[r] & pc[r] & pb[r] & 0x80u);
      const bool sidesBlack = !((pa[l] | pc[l] | pb[l]) & 1u) && !((pa[r] | pc[r] | pb[r]) & 0x80u);
      const bool white = (wa & wc & wb) == ~uint64_t{0} && sidesWhite;
      const bool black = (wa | wc | wb) == 0 && sidesBlack;
      if (white || black) {
        const uint8_t entry = white ? whiteEntry : blackEntry;
        const uint8_t byte = white ? whiteByte : blackByte;
        std::memset(out + k0, byte, kChunkBytes);
        flags |= entry == kDeleted ? 4u : 0u;
        continue;
      }
    }
    flags |= ProcessBytes(out, k0, k1);
  }
  return (flags & 4u) != 0;
}

// Erode and dilate: the result is the OR (any white) or the AND (all white)
// of the nine window pixels, for 64 pixels per step.
void RowPass::ProcessBitwise(uint8_t* out) const {
  const bool anyWhite = table_->kind == PassTable::Kind::kAnyWhite;
  const auto orOp = [](uint64_t x, uint64_t y) { return x | y; };
  const auto andOp = [](uint64_t x, uint64_t y) { return x & y; };
  for (std::size_t k = 0; k < rowBytes_; k += kChunkBytes) {
    const std::size_t bytes = std::min(kChunkBytes, rowBytes_ - k);
    uint64_t v;
    if (anyWhite) {
      v = Horizontal(above_, k, orOp) | Horizontal(current_, k, orOp) | Horizontal(below_, k, orOp);
    } else {
      v = Horizontal(above_, k, andOp) & Horizontal(current_, k, andOp) &
          Horizontal(below_, k, andOp);
    }
    StorePixels(out + k, v, bytes);
  }
}

}  // namespace pixtra::raster
