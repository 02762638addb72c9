/*
 * Sets up the "version" command, which takes no options, prints one line and returns 0.
 */
#include <cstdio>

#include "command.h"
#include "front_ends.h"
#include "messages.h"

namespace {

pixtra::cli::RunFn Setup(CLI::App&) {
  return [] {
    std::printf("pixtra 0.1\n");
    return 0;
  };
}

const pixtra::cli::Registration reg{"version", "", N_("zeigt die Version der Suite"), Setup};

}  // namespace
