#pragma once
// The readers and writers of the converter, one pair per format, joined in
// the table of convert.cpp.

#include <atomic>
#include <filesystem>
#include <span>

#include "convert/drawing.h"
#include "convert/result.h"
#include "convert/settings.h"

namespace pixtra::convert {

// Borrows both members: the settings and the cancel flag must outlive the write.
struct WriteContext {
  const ConvertSettings& settings;
  const std::atomic<bool>* cancel;
};

using Bytes = std::span<const uint8_t>;

// Bytes is a view, so the caller keeps the buffer alive during the call.
Result<Drawing> ReadVaf(Bytes bytes, const ConvertSettings& s);
Result<Drawing> ReadGem(Bytes bytes, const ConvertSettings& s);
Result<Drawing> ReadWmf(Bytes bytes, const ConvertSettings& s);
Result<Drawing> ReadHpgl(Bytes bytes, const ConvertSettings& s);
Result<Drawing> ReadDxf(Bytes bytes, const ConvertSettings& s);
Result<Drawing> ReadEps(Bytes bytes, const ConvertSettings& s);

// dxflib lives in a module beside the program: why it cannot be loaded.
Status DxfLibraryReady();
// EPS, SVG and PDF with `pagewriter = cairo` need libcairo: why it cannot
// be loaded.
Status PageWriterReady(const ConvertSettings& s);

Status WriteVaf(const Drawing& d, const WriteContext& c, const std::filesystem::path& file);
Status WriteGem(const Drawing& d, const WriteContext& c, const std::filesystem::path& file);
Status WriteWmf(const Drawing& d, const WriteContext& c, const std::filesystem::path& file);
Status WriteHpgl(const Drawing& d, const WriteContext& c, const std::filesystem::path& file);
Status WriteDxf(const Drawing& d, const WriteContext& c, const std::filesystem::path& file);
Status WriteEps(const Drawing& d, const WriteContext& c, const std::filesystem::path& file);
// SVG, PDF, Gerber and BMP are declared as output only, with no reader beside them.
Status WriteSvg(const Drawing& d, const WriteContext& c, const std::filesystem::path& file);
Status WritePdf(const Drawing& d, const WriteContext& c, const std::filesystem::path& file);
Status WriteGerber(const Drawing& d, const WriteContext& c, const std::filesystem::path& file);
Status WriteBmp(const Drawing& d, const WriteContext& c, const std::filesystem::path& file);

}  // namespace pixtra::convert
