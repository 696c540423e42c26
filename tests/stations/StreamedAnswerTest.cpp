// The portal's station answer taken line by line as it arrives: cutting pieces into lines,
// and answers that never end, which stop at a bound or at what follows the closing marker,
// in bounded memory and with the store as it was when they are not sound station data.
#include "core/Format.h"
#include "stations/HttpClient.h"
#include "stations/HydroChemLoader.h"
#include "stations/PortalRequest.h"
#include "stations/RequestData.h"
#include "stations/StationStore.h"
#include "stations/TextSplit.h"
#include "tests/stations/LoopbackServer.h"
#include "tests/stations/StationFixture.h"
#include "tests/support/TestSupport.h"

#include <SQLiteCpp/Statement.h>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

namespace quorlen {
namespace {

using test::rowLine;

TEST(LineSplitter, PiecesGiveTheLinesOfTheWholeText) {
    const std::string text = "a\r\nbb\n\r\nccc\rd\r\r\n\nlast";
    const std::vector<std::string> whole = splitLines(text);
    auto split = [](const std::vector<std::string_view>& pieces) {
        std::vector<std::string> lines;
        LineSplitter s(100);
        auto take = [&](std::string_view l) { lines.emplace_back(l); };
        for (std::string_view p : pieces)
            s.feed(p, take);
        s.finish(take);
        return lines;
    };
    const std::string_view t(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
        EXPECT_EQ(split({t.substr(0, cut), t.substr(cut)}), whole) << "cut at " << cut;
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes.push_back(t.substr(i, 1));
    EXPECT_EQ(split(bytes), whole);
    EXPECT_EQ(split({"x\r\n"}), std::vector<std::string>{"x"});

    // A line over the bound, whether it comes whole or in pieces.
    LineSplitter s(4);
    auto ignore = [](std::string_view) {};
    EXPECT_NO_THROW(s.feed("abcd\r\nab", ignore));
    EXPECT_THROW(s.feed("cde", ignore), std::length_error);
    LineSplitter t2(4);
    EXPECT_THROW(t2.feed("abcde\n", ignore), std::length_error);
}

// Peak resident memory of this process in kB.
// AddressSanitizer keeps freed blocks in quarantine, so under it the peak counts what was
// freed as well; the bound on what the server could send still holds there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool PeakMeasuresLiveMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool PeakMeasuresLiveMemory = false;
#else
constexpr bool PeakMeasuresLiveMemory = true;
#endif
#else
constexpr bool PeakMeasuresLiveMemory = true;
#endif

long peakKilobytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TEST(StreamedAnswer, EndlessAnswersStopAtABoundInBoundedMemory) {
    const std::string head =
        "log\r\n*** The end ***\r\n" + test::namesLine() + "\r\n" + test::typesLine() + "\r\n";
    const std::string rows = rowLine(2, "R1", 55.5, 14, "1997-01-20 08:00:00", 10) + "\r\n" +
                             rowLine(2, "R2", 55.6, 14, "1997-02-20 08:00:00", 10) + "\r\n";
    struct Case {
        const char* what;
        std::string first;  // sent once
        std::string repeat; // then sent again and again
        std::string says;   // in the error; empty: the request completes
        long rowsAfter;
    };
    const std::vector<Case> cases = {
        {"log lines without an end", "", "portal is busy\r\n",
         "no \"*** The end ***\" line in its "
         "first 4 MB",
         1},
        {"one line without an end", "", std::string(4096, 'x'), "line 1 is longer than 1 MB", 1},
        {"a data line without an end", head + rows, std::string(4096, '7'),
         "the data portal's answer, line 7: line 7 is longer than 1 MB", 1},
        // What follows the closing marker must be nothing, or blank: a stray marker has the
        // rest of the rows after it.
        {"endless tail after the answer", head + rows + "*** The end ***\r\n",
         std::string(4000, 'z') + "\r\n",
         "line 8: the line comes after the closing \"*** The end ***\" line (line 7)", 1},
        {"endless blank tail after the answer", head + rows + "*** The end ***\r\n",
         std::string(4000, ' ') + "\r\n", "goes on with blank lines after its closing", 1},
    };
    for (const Case& c : cases) {
        test::LoopbackServer s;
        std::atomic<std::uint64_t> sent{0};
        s.svr.Get("/p/getStations", [&](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "text/plain", [&](std::size_t offset, httplib::DataSink& sink) {
                    const std::string& piece = offset == 0 && !c.first.empty() ? c.first : c.repeat;
                    sent += piece.size();
                    // A client that hangs up ends the answer; nothing else does.
                    return sink.write(piece.data(), piece.size());
                });
        });
        s.start();
        test::TempDir dir;
        EmbeddedStore store(dir.file("s.sqlite"));
        consumeHTTPdata(store.embedConnection(),
                        {test::namesLine(), test::typesLine(),
                         rowLine(5, "OLD", 55, 14, "1990-01-01 00:00:00", 3)},
                        2);
        RequestInput in{54, 56, 12, 15, {1997, 1, 1}, {1997, 12, 31}, true, {}, {}};
        in.sources.remote = {{2, "", ""}};
        in.options.dataPortal = s.url("/p");
        std::vector<std::string> log;
        PortalStream fetch = [](const std::string& url,
                                const std::function<bool(std::string_view)>& sink) {
            HttpClient().get(url, PortalUserAgent, {}, sink);
        };
        const long before = peakKilobytes();
        std::string error;
        try {
            RequestData(store.embedConnection(), in, fetch, log);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (PeakMeasuresLiveMemory) {
            EXPECT_LT(peakKilobytes() - before, 40 * 1024) << c.what;
        }
        if (c.says.empty())
            EXPECT_EQ(error, "") << c.what;
        else
            EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(store.embedConnection().execAndGet("select count(*) from HydroChem").getInt(),
                  c.rowsAfter)
            << c.what;
        // The client stopped on its own, long before anything ran out.
        EXPECT_LT(sent.load(), std::uint64_t(64) << 20) << c.what;
    }
}

TEST(StreamedAnswer, WholeAnswersHaveABound) {
    test::LoopbackServer s;
    s.svr.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
            static const std::string piece(1 << 16, 'x');
            return sink.write(piece.data(), piece.size());
        });
    });
    s.start();
    try {
        HttpClient().get(s.url("/endless"));
        ADD_FAILURE() << "an endless answer was read whole";
    } catch (const HttpError& e) {
        EXPECT_NE(std::string(e.what()).find("the answer is longer than 64 MB"), std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace quorlen
