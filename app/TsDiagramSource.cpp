#include "app/TsDiagramSource.h"

namespace quorlen {

std::vector<TsPoint> tsPointsOf(const std::vector<TsSample>& samples) {
    std::vector<TsPoint> r;
    r.reserve(samples.size());
    for (const TsSample& s : samples)
        r.push_back({std::to_string(s.server_id) + "/" + s.id, s.lat, s.depth, s.t, s.s});
    return r;
}

} // namespace quorlen
