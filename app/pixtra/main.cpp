#include <algorithm>
#include <cstdio>
#include <cstring>

#include "command.h"

namespace pixtra::cli {

static std::vector<Command>& Table() {
  static std::vector<Command> table;
  return table;
}

Registration::Registration(const char* name, const char* usage, const char* summary,
                           CommandFn run) {
  Table().push_back({name, usage, summary, run});
}

const std::vector<Command>& Commands() {
  std::sort(Table().begin(), Table().end(),
            [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
  return Table();
}

static void PrintHelp(FILE* out) {
  std::fprintf(out, "usage: pixtra COMMAND [ARGS...]\n\ncommands:\n");
  for (const Command& c : Commands()) {
    std::fprintf(out, "  %s %s\n      %s\n", c.name, c.usage, c.summary);
  }
  std::fprintf(out, "\n'pixtra COMMAND --help' tells more where a command has options.\n");
}

}  // namespace pixtra::cli

int main(int argc, char** argv) {
  using namespace pixtra::cli;
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
      !std::strcmp(argv[1], "help")) {
    PrintHelp(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const Command& c : Commands()) {
    if (std::strcmp(c.name, argv[1]) == 0) {
      return c.run(std::vector<std::string>(argv + 2, argv + argc));
    }
  }
  std::fprintf(stderr, "pixtra: unknown command '%s'\n", argv[1]);
  PrintHelp(stderr);
  return 2;
}
