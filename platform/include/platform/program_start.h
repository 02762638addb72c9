#pragma once
// Starting the suite's companion programs: an argument vector, no command
// processor in between, so file names reach the program as they are.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixtra::platform {

// The caller's console for a program that talks to its user while it runs.
class ProgramConsole {
 public:
  virtual ~ProgramConsole() = default;
  // What the program wrote to its standard output or error, as it comes.
  virtual void Output(std::string_view bytes) = 0;
  // What the user gave it since the last call.
  struct Input {
    std::string bytes;       // for its standard input
    bool end = false;        // no more input: the program reads end of file
    bool interrupt = false;  // the user broke the program off (SIGINT)
  };
  // Called about every 10 ms while the program runs.
  virtual Input Poll() = 0;
};

struct ProgramStart {
  std::filesystem::path program;    // full path; no PATH search
  std::vector<std::string> args;    // after the program name
  std::filesystem::path directory;  // working directory of the program; empty: ours
  // Where the program's standard output and error go; empty: ours. The file
  // is created or truncated, never through a symbolic link.
  std::filesystem::path outputFile;
  // Standard input from /dev/null instead of ours, so a program never eats
  // the keys meant for the caller.
  bool noInput = false;
  // Standard input from this file instead (takes precedence over noInput).
  std::filesystem::path inputFile = {};
  // When set, the program's output goes to this console as it comes and
  // its input is what the console hands over (outputFile, noInput and
  // inputFile are then not used). Not owned.
  ProgramConsole* console = nullptr;
};

struct ProgramResult {
  bool started = false;  // false: could not be started at all
  int exitCode = -1;     // the program's exit status; 128 + n for signal n
  std::string message;   // why it did not start or ended by a signal
  bool Succeeded() const { return started && exitCode == 0; }
};

// Starts the program and waits for its end. With a console, an exception
// thrown by it stops the program (SIGTERM) and is passed on.
ProgramResult RunProgram(const ProgramStart& start);

// The DOS program names the batch tools call, mapped to our programs:
//   FILTER.EXE -> filter, SKELETT.EXE -> skelett, TRACE.EXE -> trace,
//   CONVERT.EXE -> convert (any letter case, ".EXE" optional).
// Nothing for another name.
std::optional<std::string> CompanionForDosName(std::string_view dosName);

// The full path of the program a DOS name stands for, next to the running
// program (CompanionPath); nothing for an unknown name.
std::optional<std::filesystem::path> DosProgramPath(std::string_view dosName);

}  // namespace pixtra::platform
