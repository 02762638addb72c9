/*
 * Prints a set of vectoriser options as one brace-enclosed list of names and values.
 */
#include "vectoriser/vectoriser_options.h"

namespace pixtra::vectoriser {

// Writes no newline, so the list can stand inside a longer message. The fields are listed by hand:
// an option added to the struct is printed once it is added here too.
std::ostream& operator<<(std::ostream& os, const VectoriserOptions& o) {
  return os << "{lambdaangle " << o.lambdaangle << ", opt_beziergenauigkeit "
            << o.opt_beziergenauigkeit << ", opt_linienbedingung " << o.opt_linienbedingung
            << ", lambdacorrect " << o.lambdacorrect << ", lenfactor " << o.lenfactor
            << ", conicangle " << o.conicangle << ", smoothangle " << o.smoothangle
            << ", conicbuild " << o.conicbuild << ", opt_longssslong " << o.opt_longssslong
            << ", opt_bigsmallbig " << o.opt_bigsmallbig << ", opt_rule7smooth "
            << o.opt_rule7smooth << ", opt_pullonline " << o.opt_pullonline << ", opt_onlybeziers "
            << o.opt_onlybeziers << ", opt_dtp_vek " << o.opt_dtp_vek << ", opt_critical "
            << o.opt_critical << ", writecache " << o.writecache << ", conicon " << o.conicon
            << "}";
}

}  // namespace pixtra::vectoriser
