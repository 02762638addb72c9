// Our PDF export plug-in: one page of the drawing's real size with the path
// stroked in an uncompressed content stream.
#include <cstdio>
#include <string>

#include "plugin_page.h"

namespace pixtra::plugins {
namespace {

// Builds the file in one string, so that `out.size()` is the byte position of whatever comes next;
// the xref table and startxref take their offsets from it.
std::string PdfFile(const Page& page, const std::string& content) {
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  size_t offsets[6] = {};
  auto object = [&](int n, const std::string& body) {
    offsets[n] = out.size();
    out += std::to_string(n) + " 0 obj\n" + body + "endobj\n";
  };
  object(1, "<< /Type /Catalog /Pages 2 0 R >>\n");
  object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>\n");
  object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Num(page.width) + " " +
                Num(page.height) + "] /Resources << >> /Contents 4 0 R >>\n");
  // /Length counts the content alone, so nothing may be put between the stream line and the
  // content without counting it too.
  object(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                "endstream\n");
  size_t xref = out.size();
  out += "xref\n0 5\n0000000000 65535 f \n";
  for (int n = 1; n <= 4; ++n) {
    char entry[32];
    // A cross-reference entry must be exactly 20 bytes, the blank before the newline included: 10
    // + 1 + 5 + 1 + 1 + 2.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[n]);
    out += entry;
  }
  out += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

void Export(int16_t, int32_t file, const double frame[4], const PixtraBlock* commands,
            const PixtraBlock* points, int16_t phase) {
  if (phase != PIXTRA_PHASE_DATA) return;
  Page page = PageOf(frame);
  std::string content = "0 G\n" + Num(page.lineWidth) + " w\n1 J\n1 j\n";
  bool any = false;
  ForEachPiece(commands, points, page, [&](uint8_t command, const double* xy, int count) {
    // PDF operands stand before their operator. y needs no turn, as the path and the PDF page both
    // count it upwards.
    for (int k = 0; k < count; ++k) content += Num(xy[2 * k]) + " " + Num(xy[2 * k + 1]) + " ";
    content += command == 'M' ? "m\n" : command == 'L' ? "l\n" : "c\n";
    any = true;
  });
  if (any) content += "S\n";
  WriteAll(file, PdfFile(page, content));
}

}  // namespace

const PixtraFormatBlock kPluginFormat = {"PDF", "*.pdf", Export};

}  // namespace pixtra::plugins
