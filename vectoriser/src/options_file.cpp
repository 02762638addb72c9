#include "vectoriser/options_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace pixtra::vectoriser {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (AsciiLower(*a) != AsciiLower(*b)) return false;
  }
  return *a == *b;
}

// "%lf": leading blanks, then the longest prefix that is a number; false when there is none.
bool ScanReal(const char* token, double& value) {
  if (token == nullptr) return false;
  char* end = nullptr;
  double v = std::strtod(token, &end);
  if (end == token) return false;
  value = v;
  return true;
}

// "%d": optional sign and decimal digits. The value is kept modulo 2^16 like the 16-bit int
// it was written for; saturating the accumulation keeps huge digit strings defined.
bool ScanInteger(const char* token, int16_t& value) {
  if (token == nullptr) return false;
  const char* p = token;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (v < (int64_t{1} << 40)) v = v * 10 + (*p - '0');
  }
  if (negative) v = -v;
  value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xffff));
  return true;
}

enum class Kind { kReal, kInteger, kRealFromInteger, kFlag };

struct Key {
  const char* name;
  Kind kind;
  void* (*field)(VectoriserOptions&);
};

template <auto Member>
void* FieldOf(VectoriserOptions& o) {
  return &(o.*Member);
}

// In the order the reader compares them.
const Key kKeys[] = {
    {"lambdaangle", Kind::kReal, FieldOf<&VectoriserOptions::lambdaangle>},
    {"opt_beziergenauigkeit", Kind::kReal, FieldOf<&VectoriserOptions::opt_beziergenauigkeit>},
    {"opt_linienbedingung", Kind::kReal, FieldOf<&VectoriserOptions::opt_linienbedingung>},
    {"lambdacorrect", Kind::kRealFromInteger, FieldOf<&VectoriserOptions::lambdacorrect>},
    {"lenfactor", Kind::kInteger, FieldOf<&VectoriserOptions::lenfactor>},
    {"conicangle", Kind::kInteger, FieldOf<&VectoriserOptions::conicangle>},
    {"smoothangle", Kind::kInteger, FieldOf<&VectoriserOptions::smoothangle>},
    {"conicbuild", Kind::kFlag, FieldOf<&VectoriserOptions::conicbuild>},
    {"opt_longssslong", Kind::kFlag, FieldOf<&VectoriserOptions::opt_longssslong>},
    {"opt_bigsmallbig", Kind::kFlag, FieldOf<&VectoriserOptions::opt_bigsmallbig>},
    {"opt_rule7smooth", Kind::kFlag, FieldOf<&VectoriserOptions::opt_rule7smooth>},
    {"opt_pullonline", Kind::kFlag, FieldOf<&VectoriserOptions::opt_pullonline>},
    {"opt_onlybeziers", Kind::kFlag, FieldOf<&VectoriserOptions::opt_onlybeziers>},
    {"opt_dtp_vek", Kind::kFlag, FieldOf<&VectoriserOptions::opt_dtp_vek>},
    {"opt_critical", Kind::kFlag, FieldOf<&VectoriserOptions::opt_critical>},
    {"writecache", Kind::kFlag, FieldOf<&VectoriserOptions::writecache>},
    {"conicon", Kind::kFlag, FieldOf<&VectoriserOptions::conicon>},
};

OptionsReadResult BadLine(std::string message) {
  return {OptionsReadResult::kBadLine, std::move(message), {}};
}

// Applies one split line; false with the message when the line is bad. A
// flag value other than YES or NO switches the flag off, as always, and
// leaves a warning, so that a mistyped YES does not go unnoticed.
bool ApplyLine(char* tokens[4], VectoriserOptions& options, std::string& message,
               std::string& warning) {
  // A line of nothing but blanks has no token at all; it reads as an empty name.
  const char* name = tokens[0] != nullptr ? tokens[0] : "";
  const char* value = tokens[1];
  for (const Key& key : kKeys) {
    if (!EqualsIgnoringCase(name, key.name)) continue;
    void* field = key.field(options);
    bool ok = true;
    switch (key.kind) {
      case Kind::kReal:
        ok = ScanReal(value, *static_cast<double*>(field));
        break;
      case Kind::kInteger:
        ok = ScanInteger(value, *static_cast<int16_t*>(field));
        break;
      case Kind::kRealFromInteger: {
        int16_t v;
        ok = ScanInteger(value, v);
        if (ok) *static_cast<double*>(field) = v;
        break;
      }
      case Kind::kFlag:
        *static_cast<bool*>(field) = value != nullptr && EqualsIgnoringCase(value, "YES");
        if (value == nullptr ||
            (!EqualsIgnoringCase(value, "YES") && !EqualsIgnoringCase(value, "NO"))) {
          warning =
              std::string(name) + " " + (value ? value : "") + ": weder YES noch NO, gilt als NO";
        }
        break;
    }
    if (!ok) message = std::string("OPTFILE:  ") + key.name + " value incorrect";
    return ok;
  }
  message = std::string("OPTERR:  Unkown switch '") + name + "'.";
  return false;
}

}  // namespace

int SplitOptionLine(char* line, char* tokens[4]) {
  for (int i = 0; i < 4; ++i) tokens[i] = nullptr;
  int count = 0;
  bool inToken = false;
  for (char* p = line; *p != '\0'; ++p) {
    if (IsLineEnd(*p)) {
      if (!inToken) tokens[count++] = p;
      *p = '\0';
      break;
    }
    if (IsBlank(*p)) {
      if (inToken) *p = '\0';
      inToken = false;
      continue;
    }
    if (!inToken) {
      tokens[count++] = p;
      inToken = true;
      if (count == 4) break;
    }
  }
  return count;
}

OptionsReadResult ReadOptionsStream(std::FILE* file, VectoriserOptions& options) {
  char line[kOptionLineLength + 1];
  OptionsReadResult result;
  for (int number = 1; std::fgets(line, sizeof line, file) != nullptr; ++number) {
    char* tokens[4];
    SplitOptionLine(line, tokens);
    std::string message, warning;
    if (!ApplyLine(tokens, options, message, warning)) {
      OptionsReadResult bad = BadLine(std::move(message));
      bad.warnings = std::move(result.warnings);
      return bad;
    }
    if (!warning.empty()) {
      result.warnings.push_back("Zeile " + std::to_string(number) + ": " + warning);
    }
  }
  return result;
}

OptionsReadResult ReadOptionsFile(const std::filesystem::path& path, VectoriserOptions& options) {
  options.opt_dtp_vek = false;
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return {OptionsReadResult::kMissing, kOptionsDefaultsMessage, {}};
  OptionsReadResult result = ReadOptionsStream(file, options);
  // A path that opens but cannot be read (a directory, say) counts as missing.
  if (result.status == OptionsReadResult::kRead && std::ferror(file)) {
    result = {OptionsReadResult::kMissing, kOptionsDefaultsMessage, {}};
  }
  std::fclose(file);
  return result;
}

}  // namespace pixtra::vectoriser
