/*
 * Builds the argument list for converting the vector work file to a chosen format, and the German
 * message that names the output file.
 */
#include "app/vector_save.h"

#include <filesystem>

namespace pixtra::shell {

std::vector<std::string> ConverterArguments(int format, const std::string& vectorWorkFile,
                                            const std::string& output,
                                            const std::string& installDir) {
  std::string settings = (std::filesystem::path(installDir) / "convert.inf").string();
  // The at call throws for an index outside the format table; a negative format becomes a huge
  // size_t and is caught as well.
  return {kVectorFormats.at(static_cast<size_t>(format)).code, vectorWorkFile, output,
          "-s:" + settings};
}

std::string ConversionMessage(const std::string& output) {
  return "Vektordaten werden nach " + output + " geschrieben";
}

}  // namespace pixtra::shell
