// The module loader on the DXF module next to the programs: a module that
// is not the one asked for is named with its fault.

#include <gtest/gtest.h>

#include <string>

#include "platform/system_library.h"

namespace pixtra::platform {
namespace {

// Only the version is read where the loader refuses the module.
struct AnyTable {
  int abiVersion;
};

constexpr const char* kModule = "pixtra-dxf.so";
constexpr int kNoBuild = -1;

TEST(ProgramModule, AMissingEntryAndAnotherBuildAreToldApart) {
  struct Case {
    const char* entry;
    const char* error;
  };
  const Case cases[] = {
      {"pixtra_no_such_entry", "pixtra_no_such_entry fehlt in "},
      {"pixtra_dxf_library", "pixtra-dxf.so: falsche Version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    std::string error;
    EXPECT_EQ(LoadProgramModule<AnyTable>(kModule, c.entry, kNoBuild, error), nullptr);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_NE(error.find(kModule), std::string::npos) << error;
  }
}

TEST(ProgramModule, TheCachedOneIsLoadedOnceAndKeepsItsError) {
  const ProgramModule<AnyTable>& first =
      CachedProgramModule<AnyTable>(kModule, "pixtra_dxf_library", kNoBuild);
  EXPECT_EQ(first.table, nullptr);
  EXPECT_NE(first.error.find("falsche Version"), std::string::npos) << first.error;
  EXPECT_EQ(&CachedProgramModule<AnyTable>(kModule, "pixtra_dxf_library", kNoBuild), &first);
}

}  // namespace
}  // namespace pixtra::platform
