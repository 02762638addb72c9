#include <cstdio>

#include "command.h"

namespace {

pixtra::cli::RunFn Setup(CLI::App&) {
  return [] {
    std::printf("pixtra 0.1\n");
    return 0;
  };
}

const pixtra::cli::Registration reg{"version", "", "prints the suite's version", Setup};

}  // namespace
