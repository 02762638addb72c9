#include <cstdio>

#include "command.h"

namespace {

int Run(const std::vector<std::string>&) {
  std::printf("pixtra 0.1\n");
  return 0;
}

const pixtra::cli::Registration reg{"version", "", "prints the suite's version", Run};

}  // namespace
