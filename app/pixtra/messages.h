#pragma once
// The texts the pixtra command shows, in the user's language. The German
// original is the key of each text; the English catalogue (gettext's .mo
// files, built from po/) lies beside the program. LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG choose as gettext does; under C, POSIX or German
// every text stays as it is.

#include <string>
#include <vector>

namespace pixtra::cli {

// Chooses the language and finds the catalogue. Call once, first thing.
void InitMessages();

// The text for the German original `german`; the original where the
// catalogue has none.
const char* Tr(const char* german) __attribute__((format_arg(1)));
std::string Tr(const std::string& german);

// Marks a text for the catalogue where it is looked up later.
#define N_(text) text

// A message a library or companion program composed: the whole text from the
// catalogue, else a known pattern with its values in place ("Kann %s nicht
// ..."), else each part between ": " on its own. Paths and values that the
// catalogue does not know stay as they are.
std::string TrMessage(const std::string& german);

// Whether `text` is `pattern` with each %s standing for some text, which
// lands in `values`; and the reverse, a pattern filled with values.
bool MatchPattern(const char* pattern, const std::string& text, std::vector<std::string>& values);
std::string FillPattern(const char* pattern, const std::vector<std::string>& values);

// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pixtra::cli
