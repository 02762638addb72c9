/*
 * Registers options whose text is tested by a check and converted by a callback, both through the
 * same reader. CLI11 runs the check first, so the callbacks dereference the reader's result
 * without testing it. The target is captured by reference and must outlive the parsing.
 */
#include "cli_values.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "messages.h"

namespace pixtra::cli {
namespace {

// The whole text as a number; nothing for "", "12x", "1e999" or "nan".
std::optional<double> ReadNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // strtod sets errno only on an error, so a leftover ERANGE would reject a good number.
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int> ReadInteger(const std::string& text) {
  // Nine digits are at most 999999999, which fits an int. A sign fails the digit test, so negative
  // numbers are never accepted.
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::atoi(text.c_str());
}

std::string Shown(double v) {
  // to_string gives six decimals: 300.000000 loses its zeros and then the point, and without a
  // point the loop stops, so "300" keeps its own zeros. 0.500000 becomes "0.5".
  std::string s = std::to_string(v);
  while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) s.pop_back();
  return s;
}

CLI::Validator NumberCheck(double low, double high) {
  return CLI::Validator(
      [low, high](std::string& value) -> std::string {
        const std::optional<double> v = ReadNumber(value);
        if (v && *v >= low && *v <= high) return {};
        return Format(Tr("eine Zahl von %s bis %s, nicht '%s'"), Shown(low).c_str(),
                      Shown(high).c_str(), value.c_str());
      },
      "", "");
}

}  // namespace

std::string ChoiceList(const std::vector<std::string>& words) {
  std::string list;
  for (size_t i = 0; i < words.size(); ++i) {
    // Only the last word gets "oder"; a single word gets no separator at all.
    if (i > 0) list += i + 1 == words.size() ? Tr(" oder ") : ", ";
    list += words[i];
  }
  return list;
}

std::string FormatNot(const std::string& list, const std::string& value) {
  return Format(Tr("%s, nicht '%s'"), list.c_str(), value.c_str());
}

CLI::Option* AddInteger(CLI::App& app, const std::string& names, int& target, int low, int high,
                        const std::string& help) {
  return app
      .add_option_function<std::string>(
          names, [&target](const std::string& value) { target = *ReadInteger(value); }, help)
      ->check(CLI::Validator(
          [low, high](std::string& value) -> std::string {
            const std::optional<int> v = ReadInteger(value);
            if (v && *v >= low && *v <= high) return {};
            return Format(Tr("eine Zahl von %d bis %d, nicht '%s'"), low, high, value.c_str());
          },
          "", ""));
}

CLI::Option* AddNumber(CLI::App& app, const std::string& names, double& target, double low,
                       double high, const std::string& help) {
  return app
      .add_option_function<std::string>(
          names, [&target](const std::string& value) { target = *ReadNumber(value); }, help)
      ->check(NumberCheck(low, high));
}

CLI::Option* AddNumber(CLI::App& app, const std::string& names, std::optional<double>& target,
                       double low, double high, const std::string& help) {
  // The callback runs only for an option that was given, so otherwise the optional stays as the
  // caller left it.
  return app
      .add_option_function<std::string>(
          names, [&target](const std::string& value) { target = *ReadNumber(value); }, help)
      ->check(NumberCheck(low, high));
}

}  // namespace pixtra::cli
