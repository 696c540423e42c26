// A station session over the small bundled region for tests, with its settings and store
// in a folder of its own.
#pragma once

#include "core/RegionFile.h"
#include "core/Workspace.h"
#include "stations/StationSession.h"
#include "tests/support/TestSupport.h"

#include <memory>

namespace quorlen::test {

struct SmallRegionSession {
    TempDir dir;
    Workspace ws;
    ScriptedMessages msg;
    std::unique_ptr<StationSession> s;
    SmallRegionSession() {
        ws.settings.loadFile(dir.file("quorlen.ini"), dir.file("quorlen.servers"));
        loadRegion(ws, bundledData("tiny.rgn"), msg);
        s = std::make_unique<StationSession>(ws, msg, dir.file("embed.sqlite"));
    }
};

} // namespace quorlen::test
