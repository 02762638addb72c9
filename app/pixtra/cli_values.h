#pragma once
// Options with checked values for the commands: each check rejects a wrong
// value with a message that names the option, before the command runs.

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pixtra::cli {

// A whole number from `low` to `high` into `target`.
CLI::Option* AddInteger(CLI::App& app, const std::string& names, int& target, int low, int high,
                        const std::string& help);

// A decimal number from `low` to `high`; the optional is set only when given.
CLI::Option* AddNumber(CLI::App& app, const std::string& names, double& target, double low,
                       double high, const std::string& help);
CLI::Option* AddNumber(CLI::App& app, const std::string& names, std::optional<double>& target,
                       double low, double high, const std::string& help);

// One word of `choices` (word, value) into `target`.
template <typename T>
CLI::Option* AddChoice(CLI::App& app, const std::string& names, T& target,
                       std::vector<std::pair<std::string, T>> choices, const std::string& help);

// "a, b oder c" for the words of a choice.
std::string ChoiceList(const std::vector<std::string>& words);
// "LIST, nicht 'VALUE'", the message of a wrong choice.
std::string FormatNot(const std::string& list, const std::string& value);

template <typename T>
CLI::Option* AddChoice(CLI::App& app, const std::string& names, T& target,
                       std::vector<std::pair<std::string, T>> choices, const std::string& help) {
  std::vector<std::string> words;
  for (const auto& c : choices) words.push_back(c.first);
  const std::string list = ChoiceList(words);
  return app
      .add_option_function<std::string>(
          names,
          [&target, choices](const std::string& value) {
            for (const auto& c : choices) {
              if (c.first == value) target = c.second;
            }
          },
          help)
      ->check(CLI::Validator(
          [words, list](std::string& value) -> std::string {
            for (const std::string& w : words) {
              if (w == value) return {};
            }
            return FormatNot(list, value);
          },
          "", ""));
}

}  // namespace pixtra::cli
