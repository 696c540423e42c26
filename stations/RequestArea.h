// The grid rectangle the stations in a store were requested for: the first and last column
// and row, in the region's grid indices. Interpolation confines its work to it.
#pragma once

namespace quorlen {

struct RequestArea {
    int iB = 0, iE = 0, jB = 0, jE = 0;
    bool operator==(const RequestArea&) const = default;
};

} // namespace quorlen
