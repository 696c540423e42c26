// The script commands "build" and "saveodv": the program's station session (opened by the
// first "build" when the station window has not opened it) requests the stations of an area
// and period, and one or two parameters are interpolated into the temperature and salinity
// slots; "saveodv" writes the stations it holds as an ODV spreadsheet.
#include "analysis/InterpolationItems.h"
#include "app/MainFormLogic.h"
#include "app/ScriptCommands.h"
#include "app/TsDiagramSource.h"
#include "stations/OdvExport.h"
#include "stations/RequestWarnings.h"
#include "stations/StationSession.h"

namespace quorlen {

namespace {

Date dateArgument(const ScriptLine& line, int n) {
    auto d = line.date(n);
    return {int(d.year()), int(unsigned(d.month())), int(unsigned(d.day()))};
}

void build(ScriptContext& ctx, const ScriptLine& line) {
    Workspace& ws = ctx.ws;
    if (!ws.model.RegionLoaded)
        line.fail("\"build\": Region is not defined! Use File Change Area item");
    // Every argument is checked before anything is requested.
    const double lat1 = line.real(1), lat2 = line.real(2), lon1 = line.real(3), lon2 = line.real(4);
    const Date first = dateArgument(line, 5), last = dateArgument(line, 6);
    const std::string tempCode = line.text(7), salCode = line.text(8);
    for (const std::string* code : {&tempCode, &salCode})
        if (!code->empty() && !parameterIndex(*code))
            line.fail("\"" + *code +
                      "\" is not a station parameter (TEMP, SALIN, TOTOXY, PO4P, "
                      "TOTP, SIO4, NO3N, NO2N, NO23N, NH4N, TOTN or CHL)");
    InterpolParams p;
    p.withQuestion = line.boolean(9);
    const bool coastal = line.boolean(10);
    p.distances = {line.real(11), line.real(12), line.real(13), line.real(14)};
    p.AveragingCellSize = line.real(15);
    if (!(lat1 < lat2 && lon1 < lon2 && first <= last)) line.fail("Wrong values");

    StationSession& s = ctx.main.stationSession();
    BusyScope busy(ctx.progress);
    s.LatBegin = lat1;
    s.LatEnd = lat2;
    s.LonBegin = lon1;
    s.LonEnd = lon2;
    s.DateBegin = first;
    s.DateEnd = last;
    s.includeCoastalStations = coastal;
    s.RequestData();
    // Nobody reads the log page of an unattended run: its lines, and what went missing, go
    // to the messages.
    for (const std::string& l : s.log)
        ctx.msg.information(l);
    for (const std::string& w : requestWarnings(s.log, s.stationCount()))
        ctx.msg.warning(w);
    if (!tempCode.empty())
        interpolateIntoSlot(ws, s, tempCode, fTemperature, p, ctx.msg, ctx.progress);
    if (!salCode.empty()) interpolateIntoSlot(ws, s, salCode, fSalinity, p, ctx.msg, ctx.progress);
    ctx.main.fieldNamesChanged();
    ctx.main.UpdateMenuItems();
}

// The stations of the station session, as "Local tables > Save" writes them to a ".txt" name.
void saveodv(ScriptContext& ctx, const ScriptLine& line) {
    const std::string path = line.path(1);
    StationSession* s = ctx.main.openStationSession();
    if (!s) line.fail("no stations are loaded: \"build\" or the station window loads them");
    BusyScope busy(ctx.progress);
    const long rows = writeOdvSpreadsheet(s->store(), path);
    ctx.msg.information(std::to_string(rows) + " samples written to " + path);
}

// tsdiagram FILE W H [LAT1 LAT2 LON1 LON2]
void tsdiagram(ScriptContext& ctx, const ScriptLine& line) {
    const std::string path = line.path(1);
    const long long w = line.integer(2), h = line.integer(3);
    if (w < 200 || h < 150 || w > 20000 || h > 20000)
        line.fail("\"tsdiagram\": the picture must be 200 x 150 to 20000 x 20000 pixels");
    std::optional<LatLonBox> box;
    if (line.argCount() > 3) {
        if (line.argCount() < 7) line.fail("\"tsdiagram\": an area needs LAT1 LAT2 LON1 LON2");
        box = LatLonBox{line.real(4), line.real(5), line.real(6), line.real(7)};
        if (!(box->lat1 < box->lat2 && box->lon1 < box->lon2)) line.fail("Wrong values");
    }
    StationSession* s = ctx.main.openStationSession();
    if (!s) line.fail("no stations are loaded: \"build\" or the station window loads them");
    BusyScope busy(ctx.progress);
    const auto samples = tsSamples(s->store(), box);
    if (samples.empty()) line.fail("\"tsdiagram\": no sample has both temperature and salinity");
    TsDiagram d(tsPointsOf(samples));
    d.setSize(int(w), int(h));
    d.save(path);
    ctx.msg.information(std::to_string(samples.size()) + " samples drawn into " + path);
}

} // namespace

void addStationScriptCommands(ScriptCommands& t) {
    t.add({"build",
           "LAT1 LAT2 LON1 LON2 FIRST LAST TEMP SALIN QUESTIONABLE COASTAL INTERPOL EXTRAPOL "
           "VINTERPOL VEXTRAPOL AVERAGING",
           "Request the stations of the area (degrees) and period (yyyy-MM-dd) from the checked "
           "databases and interpolate parameter TEMP into the temperature slot and SALIN into "
           "the salinity slot (either may be \"\"); distances in metres.",
           15, build});
    t.add({"saveodv", "FILE",
           "Write the stations loaded by \"build\" (or the station window) to FILE as an ODV "
           "generic spreadsheet, which \"odv\" reads back.",
           1, saveodv});
    t.add({"tsdiagram", "FILE W H [LAT1 LAT2 LON1 LON2]",
           "Draw the T-S diagram of the stations loaded by \"build\" (or the station window), "
           "only those inside the area when given (degrees): W x H pixels, saved as FILE (.eps "
           "Encapsulated PostScript, else an image by the extension).",
           3, tsdiagram});
}

} // namespace quorlen
