// The station samples a T–S diagram shows: the store's samples with temperature and
// salinity, of chosen stations or of an area, as the drawing tier's points.
#pragma once

#include "core/MapPage.h"
#include "display/TsDiagram.h"
#include "stations/TsSamples.h"

#include <vector>

namespace quorlen {

std::vector<TsPoint> tsPointsOf(const std::vector<TsSample>& samples);

// The latitudes and longitudes a station map page shows, the box its markers are drawn in.
LatLonBox pageBox(const TMapPage& page);

} // namespace quorlen
