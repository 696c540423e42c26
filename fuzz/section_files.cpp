// Cross-section vertex files (".cs") and river point files (".rvr"): the same bytes go to
// both readers, over a small region with land and sea so that every check of a point on
// the grid is reached.
#include "core/SectionFiles.h"
#include "core/Workspace.h"
#include "fuzz/FuzzSupport.h"
#include "tests/analysis/GridFixture.h"

#include <exception>

namespace {

const quorlen::Workspace& region() {
    static const quorlen::Workspace ws = [] {
        quorlen::Workspace w;
        w.model.LatOrigin = 54;
        w.model.LonOrigin = 10;
        quorlen::test::makeGrid(w.model, 12, 10, 1852, {10, 30},
                                [](int i, int j) { return i < 4 || j == 5 ? 0.0 : 5.0 * i; });
        return w;
    }();
    return ws;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorlen;
    const Workspace& ws = region();
    const auto text = fuzz::bytes(data, size);
    try {
        parseCSText(text, "input.cs", ws);
    } catch (const std::exception&) {
    }
    try {
        RiverFileContent content = parseRiverText(text, "input.rvr", ws);
        RiverPoints points;
        points.reset(ws.model);
        placeRiverPoints(points, ws.model, content.points);
        (void)riverOutOfBoundsText(content.outOfBounds);
    } catch (const std::exception&) {
    }
    return 0;
}
