// Isolines: the surface facets cut at each level of the field's contour groups, the cut
// segments joined into lines, the lines smoothed and drawn on the picture and in PostScript.
#pragma once

#include "display/Facets.h"

#include <vector>

namespace quorlen {

class FieldView;

// Draw work 1.
void Isolines(FieldView& v);

// The levels a contour group stands for, in order: first, first + step, ... up to last,
// those strictly inside the page range (zB, zE) only. A step that is not positive gives
// the first level alone.
std::vector<double> isolineLevels(const LineGroup& g, double zB, double zE);

// Joins the segments of one level, given in the order they were cut, into lines. Each
// line starts from the most recently cut segment left and grows at its head, then at its
// tail, by the most recently cut segment with a matching endpoint (samePoint). A closed
// line repeats its first point at its end.
std::vector<std::vector<Point3>> chainSegments(const std::vector<Segment>& segments);

// Two passes of corner cutting; the first and last points stay in place.
void smoothChain(std::vector<Point3>& chain);

} // namespace quorlen
