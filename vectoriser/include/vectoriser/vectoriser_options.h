#pragma once
// The tracing parameters, named as their keys in the options file. One record
// for the life of the program: values an options file leaves out keep the value
// of the previous run.

#include <cstdint>
#include <ostream>

namespace pixtra::vectoriser {

struct VectoriserOptions {
  double lambdaangle = 4.3;            // curve recognition: length-ratio bound
  double opt_beziergenauigkeit = 1.5;  // outline Bezier tolerance (squared pixels)
  double opt_linienbedingung = 2.0;    // largest distance replaced by a straight line
  double lambdacorrect = 40;           // read as an integer, kept as a real
  int16_t lenfactor = 25;              // curve recognition: length-term divisor
  int16_t conicangle = 46;             // largest turning angle at a curve vertex
  int16_t smoothangle = 1;             // 0 off, other on
  bool conicbuild = true;
  bool opt_longssslong = true;
  bool opt_bigsmallbig = true;
  bool opt_rule7smooth = true;
  bool opt_pullonline = true;
  bool opt_onlybeziers = false;
  bool opt_dtp_vek = false;  // outline mode instead of centre-line mode
  bool opt_critical = true;
  bool writecache = false;  // write the row cache back into the image at close
  bool conicon = true;      // curve recognition on

  friend bool operator==(const VectoriserOptions&, const VectoriserOptions&) = default;
};
std::ostream& operator<<(std::ostream& os, const VectoriserOptions& o);

}  // namespace pixtra::vectoriser
