#pragma once
// The options of the Linux program that come before PXT's own command line
// (mode and buffer path): how the emulated PC is built and shown.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "pc/video.h"

namespace pixtra::pxt {

struct HostOptions {
  bool headless = false;
  std::filesystem::path script;  // headless steps
  std::filesystem::path shots;   // directory of the script's shots
  int scale = 2;
  bool cardGiven = false;
  pc::CardKind card = pc::CardKind::Vga;
  bool mouse = true;
  std::vector<std::pair<char, std::filesystem::path>> drives;
  std::filesystem::path image;  // shown after the title
  bool help = false;
  std::vector<std::string> dosArgs;  // PXT's command line
};

// Parses the host options (leading "--" words, "--" ends them); false with
// a message for an unknown option or a bad value.
bool ParseHostOptions(const std::vector<std::string>& args, HostOptions& out, std::string& message);

// The card that suits the requested mode when none is given.
pc::CardKind CardForArguments(const std::vector<std::string>& dosArgs);

extern const char* const kUsage;

}  // namespace pixtra::pxt
