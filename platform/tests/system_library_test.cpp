/*
 * Checks loading of shared libraries against the C library itself, first through a function table
 * built by macros, then through direct calls that report failures in one shared error string.
 */
#include "platform/system_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pixtra::platform {
namespace {

// Both macros below take this one list, so the table and its definition name the same functions.
#define PIXTRA_TEST_FUNCTIONS(X) \
  X(strlen)                      \
  X(strcmp)
PIXTRA_SYSTEM_LIBRARY_TABLE(TestLibrary, PIXTRA_TEST_FUNCTIONS);
PIXTRA_DEFINE_SYSTEM_LIBRARY(TestLibrary, TestC, "libc.so.6", PIXTRA_TEST_FUNCTIONS)

TEST(SystemLibrary, FunctionsAreFoundByNameAndWhatIsMissingIsNamed) {
  const TestLibrary& c = TestC();
  EXPECT_EQ(c.error, "");
  ASSERT_NE(c.strlen, nullptr);
  EXPECT_EQ(c.strlen("vier"), 4u);
  EXPECT_EQ(&TestC(), &c) << "loaded once";

  std::string error;
  EXPECT_EQ(OpenSystemLibrary("libpixtra-nowhere.so.9", error), nullptr);
  EXPECT_NE(error.find("libpixtra-nowhere.so.9 nicht ladbar"), std::string::npos) << error;
  // An error already set is not overwritten, so without this the failed load above would hide the
  // message expected for the missing function.
  error.clear();
  void* libc = OpenSystemLibrary("libc.so.6", error);
  ASSERT_NE(libc, nullptr) << error;
  EXPECT_EQ(SystemLibraryFunction(libc, "libc.so.6", "pixtra_no_such_function", error), nullptr);
  EXPECT_EQ(error, "pixtra_no_such_function fehlt in libc.so.6");
  // The first problem is kept.
  EXPECT_EQ(SystemLibraryFunction(libc, "libc.so.6", "another_missing_one", error), nullptr);
  EXPECT_EQ(error, "pixtra_no_such_function fehlt in libc.so.6");
}

}  // namespace
}  // namespace pixtra::platform
