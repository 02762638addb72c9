#pragma once
// A scratch directory per test under the system's temp directory, and small
// helpers to read and write whole files.

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "testsupport/file_bytes.h"

namespace pixtra::raster::testing {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("pixtra-raster-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

using testsupport::ReadBytes;
using testsupport::WriteBytes;

}  // namespace pixtra::raster::testing
