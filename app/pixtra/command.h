#pragma once
// Subcommands of the pixtra program. A command file registers itself with
//   static const pixtra::cli::Registration reg{"name", "ARGS", "one line", Setup};
// Setup declares the command's options and arguments on its CLI11 subcommand,
// bound to values that the returned function reads when the command runs.

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

#include "platform/interrupt.h"

namespace pixtra::cli {

// Runs the command after its command line was parsed; returns the process
// exit status. Messages go to stderr.
using RunFn = std::function<int()>;
using SetupFn = RunFn (*)(CLI::App& command);

struct Command {
  const char* name;
  const char* usage;    // arguments, for the usage line
  const char* summary;  // one line
  SetupFn setup;
  std::vector<std::string> aliases;
};

struct Registration {
  Registration(const char* name, const char* usage, const char* summary, SetupFn setup,
               std::vector<std::string> aliases = {});
};

// The registered commands, sorted by name.
const std::vector<Command>& Commands();

// Exit statuses shared by the commands.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = platform::kExitInterrupted;

}  // namespace pixtra::cli
