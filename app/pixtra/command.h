#pragma once
// Subcommands of the pixtra program. A command file registers itself with
//   static const pixtra::cli::Registration reg{"name", "ARGS", "one line", Run};
// and receives the arguments after its name.

#include <string>
#include <vector>

namespace pixtra::cli {

// Returns the process exit status; messages go to stderr.
using CommandFn = int (*)(const std::vector<std::string>& args);

struct Command {
  const char* name;
  const char* usage;    // arguments, for the help text
  const char* summary;  // one line
  CommandFn run;
};

struct Registration {
  Registration(const char* name, const char* usage, const char* summary, CommandFn run);
};

const std::vector<Command>& Commands();

}  // namespace pixtra::cli
