// The resource compiler: reads a resource script and writes a C++ source
// with the script text and every dialog in the binary template layout.
//   pixtra_rc SCRIPT OUTPUT.cpp TABLE_NAME

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/dialog_template.h"
#include "platform/win/resource_script.h"

namespace {

void WriteArray(std::ostream& out, const std::string& name, const std::vector<uint8_t>& bytes) {
  out << "const unsigned char " << name << "[] = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    out << " " << static_cast<int>(bytes[i]) << ",";
  }
  out << "0};\n";  // a trailing zero keeps empty arrays legal; sizes below leave it out
}

std::string Quoted(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: pixtra_rc SCRIPT OUTPUT.cpp TABLE_NAME\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot read\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string script = text.str();
  auto parsed = pixtra::win::ParseResourceScript(script);
  if (!parsed.script) {
    std::cerr << argv[1] << ": " << parsed.message << "\n";
    return 1;
  }
  std::ostringstream out;
  out << "// Written by pixtra_rc from "
      << std::string(argv[1]).substr(std::string(argv[1]).find_last_of('/') + 1)
      << "; do not edit.\n#include \"platform/win/resources.h\"\n\nnamespace {\n";
  WriteArray(out, "kScript", std::vector<uint8_t>(script.begin(), script.end()));
  std::vector<std::pair<std::string, size_t>> dialogs;
  for (size_t i = 0; i < parsed.script->dialogs.size(); ++i) {
    const auto& [name, dialog] = parsed.script->dialogs[i];
    auto bytes = pixtra::win::EncodeDialogTemplate(dialog);
    if (!bytes) {
      std::cerr << argv[1] << ": dialog " << name << " does not fit a template\n";
      return 1;
    }
    WriteArray(out, "kDialog" + std::to_string(i), *bytes);
    dialogs.emplace_back(name, bytes->size());
  }
  out << "}  // namespace\n\nextern const pixtra::win::ResourceEntry " << argv[3] << "[] = {\n";
  out << "    {\"SCRIPT\", \"\", kScript, " << script.size() << "},\n";
  for (size_t i = 0; i < dialogs.size(); ++i) {
    out << "    {\"DIALOG\", " << Quoted(dialogs[i].first) << ", kDialog" << i << ", "
        << dialogs[i].second << "},\n";
  }
  out << "};\nextern const std::size_t " << argv[3] << "Count = " << dialogs.size() + 1 << ";\n";
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << out.str();
  if (!file) {
    std::cerr << argv[2] << ": cannot write\n";
    return 1;
  }
  return 0;
}
