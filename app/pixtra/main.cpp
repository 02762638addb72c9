// pixtra COMMAND [ARGS...]: the suite's command for users. Each command
// declares its options on a CLI11 subcommand (see command.h); this file
// builds the program's command line from them, runs the one named and turns
// wrong arguments into a message, the command's usage line and status 2.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <new>

#include "command.h"
#include "messages.h"

namespace pixtra::cli {
namespace {

std::vector<Command>& Table() {
  static std::vector<Command> table;
  return table;
}

const char* const kVersion = "pixtra 0.1";

const Command* FindCommand(const std::string& name) {
  for (const Command& c : Commands()) {
    if (name == c.name || std::find(c.aliases.begin(), c.aliases.end(), name) != c.aliases.end()) {
      return &c;
    }
  }
  return nullptr;
}

std::string UsageLine(const Command& c) {
  return std::string("usage: pixtra ") + c.name + (*c.usage ? " " : "") + c.usage;
}

// `text` folded into lines of at most kHelpWidth, each after `indent` spaces;
// the first line continues `head` when it leaves room.
constexpr size_t kHelpWidth = 79;
constexpr size_t kHelpColumn = 30;

std::string Folded(const std::string& head, const std::string& text, size_t indent) {
  std::string out = head;
  size_t column = head.size();
  if (column + 1 >= indent) {
    out += "\n";
    column = 0;
  }
  bool lineEmpty = true;
  size_t i = 0;
  while (i < text.size()) {
    const size_t end = std::min(text.find(' ', i), text.size());
    const std::string word = text.substr(i, end - i);
    i = end + 1;
    if (word.empty()) continue;
    if (!lineEmpty && column + 1 + word.size() > kHelpWidth) {
      out += "\n";
      column = 0;
      lineEmpty = true;
    }
    if (lineEmpty) {
      out += std::string(indent - std::min(indent, column), ' ');
      column = std::max(column, indent);
    } else {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineEmpty = false;
  }
  return out + "\n";
}

// CLI11's help in our form: the usage line the command registered, options
// with their value names only, descriptions folded to the terminal's width.
class Formatter : public CLI::Formatter {
 public:
  Formatter() { label("Positionals", Tr("Argumente")); }
  std::string make_usage(const CLI::App* app, std::string) const override {
    const Command* c = FindCommand(app->get_name());
    if (!c) return "usage: pixtra COMMAND [ARGS...]\n";
    return UsageLine(*c) + "\n";
  }
  std::string make_option(const CLI::Option* opt, bool positional) const override {
    std::string head = "  " + opt->get_name(positional, true);
    if (!positional && opt->get_type_size() != 0 && !opt->get_type_name().empty()) {
      head += " " + opt->get_type_name();
    }
    return Folded(head, opt->get_description(), kHelpColumn);
  }
  std::string make_description(const CLI::App* app) const override {
    const std::string d = app->get_description();
    return d.empty() ? "" : d + (d.back() == '\n' ? "\n" : "\n\n");
  }
};

// CLI11's messages for wrong command lines, in our words.
struct ParsePattern {
  const char* cli11;
  const char* german;
};
constexpr ParsePattern kParsePatterns[] = {
    {"The following argument was not expected: %s", N_("unerwartetes Argument: %s")},
    {"The following arguments were not expected: %s", N_("unerwartete Argumente: %s")},
    {"%s is required", N_("%s fehlt")},
    {"%s: %s required %s missing", N_("%s: der Wert fehlt")},
    {"%s excludes %s", N_("%s und %s schließen sich aus")},
    {"%s: Too many positional arguments with unlimited expected args",
     N_("%s: zu viele Argumente")},
};

std::string ParseMessage(const std::string& text) {
  std::vector<std::string> values;
  for (const ParsePattern& p : kParsePatterns) {
    if (MatchPattern(p.cli11, text, values)) {
      return FillPattern(Tr(p.german), values);
    }
  }
  return text;
}

void PrintOverview(FILE* out) {
  std::fprintf(out, "usage: pixtra COMMAND [ARGS...]\n\n%s\n", Tr("Befehle:"));
  for (const Command& c : Commands()) {
    std::fprintf(out, "  %s %s\n%s", c.name, c.usage, Folded("", Tr(c.summary), 6).c_str());
  }
  std::fprintf(out, "\n%s",
               Tr("'pixtra COMMAND --help' sagt mehr, wo ein Befehl Optionen hat;\n"
                  "'pixtra --version' zeigt die Version.\n"));
}

}  // namespace

Registration::Registration(const char* name, const char* usage, const char* summary, SetupFn setup,
                           std::vector<std::string> aliases) {
  Table().push_back({name, usage, summary, setup, std::move(aliases)});
}

const std::vector<Command>& Commands() {
  std::sort(Table().begin(), Table().end(),
            [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
  return Table();
}

// Parses the whole command line and runs the command it names.
int Main(int argc, char** argv) {
  InitMessages();
  if (argc < 2) {
    PrintOverview(stderr);
    return kExitUsage;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    PrintOverview(stdout);
    return kExitOk;
  }
  if (first == "--version" || first == "-V") {
    std::printf("%s\n", kVersion);
    return kExitOk;
  }
  const Command* command = FindCommand(first);
  if (!command) {
    std::fprintf(stderr, Tr("pixtra: unbekannter Befehl '%s'\n"), first.c_str());
    PrintOverview(stderr);
    return kExitUsage;
  }

  CLI::App app{"", "pixtra"};
  CLI::App* sub = app.add_subcommand(command->name, Tr(command->summary));
  for (const std::string& alias : command->aliases) sub->alias(alias);
  sub->formatter(std::make_shared<Formatter>());
  sub->option_defaults()->group(Tr("Optionen"));
  sub->set_help_flag("-h,--help", Tr("dieser Text"));
  const RunFn run = command->setup(*sub);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(sub->help().c_str(), stdout);
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "pixtra %s: %s\n%s\n", command->name, ParseMessage(e.what()).c_str(),
                 UsageLine(*command).c_str());
    return kExitUsage;
  }
  return run();
}

}  // namespace pixtra::cli

int main(int argc, char** argv) {
  // Whatever escapes a command ends with a message and the failure status,
  // not with an abort and a core file.
  try {
    return pixtra::cli::Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs(pixtra::cli::Tr("pixtra: nicht genug Speicher\n"), stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pixtra: %s\n", e.what());
  }
  return pixtra::cli::kExitFailed;
}
