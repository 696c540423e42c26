/*
 * Turns stored T-S samples into diagram points labelled "server_id/id", and gives a map page's
 * ordered latitude and longitude box, which stationMarkers filters stations by.
 */
#include "app/TsDiagramSource.h"

#include <algorithm>

namespace quorlen {

std::vector<TsPoint> tsPointsOf(const std::vector<TsSample>& samples) {
    std::vector<TsPoint> r;
    r.reserve(samples.size());
    for (const TsSample& s : samples)
        r.push_back({std::to_string(s.server_id) + "/" + s.id, s.lat, s.depth, s.t, s.s});
    return r;
}

LatLonBox pageBox(const TMapPage& page) {
    return {std::min(page.mpLatBegin, page.mpLatEnd), std::max(page.mpLatBegin, page.mpLatEnd),
            std::min(page.mpLonBegin, page.mpLonEnd), std::max(page.mpLonBegin, page.mpLonEnd)};
}

} // namespace quorlen
