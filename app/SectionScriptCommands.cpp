// Script commands of sections and profiles: "zoom" and "unzoom" (the part of the region
// the following drawings show), "section" (the section of the current field along the
// vertices of a ".cs" file, saved as an image or PostScript) and "profile" (the profile
// of the cell nearest to a position as a table and, for image names, as a graph).
#include "app/MainFormLogic.h"
#include "app/ScriptCommands.h"
#include "core/AtomicFile.h"
#include "core/FileError.h"
#include "core/Format.h"
#include "core/SectionFiles.h"
#include "display/FieldView.h"
#include "display/ProfileView.h"
#include "display/SectionView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace quorlen {

namespace {

// Limits the width and the height separately.
constexpr long long MaxPictureSide = 16384;
// The size of the profile graph in pixels, passed to Profile_Draw.
constexpr int ProfileWidth = 400, ProfileHeight = 600;

void needRegion(const ScriptLine& line, const Model& m) {
    if (!m.RegionLoaded)
        line.fail("\"" + line.command() + "\": Region is not defined! Use File Change Area item");
}

// Sections and profiles are of the fields with layers, and of one that holds data.
void needLayeredField(const ScriptLine& line, const ScriptContext& ctx) {
    const Model& m = ctx.ws.model;
    // The check relies on the layered fields lying in the id range fSalinity..fSubstance; a field
    // in that range that holds no data also fails.
    if (m.CurField < fSalinity || m.CurField > fSubstance || !m.holdsData(m.CurField))
        line.fail("\"" + line.command() + "\": the current field (" +
                  ctx.main.currentFieldCaption(false) +
                  ") is not salinity, temperature or substance with data; choose one with "
                  "\"draw\" first");
}

std::string lowerExtension(const std::string& file) {
    // The extension includes its dot and is empty when there is none; "Out.PNG" gives ".png".
    std::string e = std::filesystem::path(file).extension().string();
    std::transform(e.begin(), e.end(), e.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

// The region, or the part of it "zoom" chose.
TFieldPage scriptArea(const Workspace& ws) {
    const Model& m = ws.model;
    TFieldPage p;
    // Without a "zoom" the area is the whole region, iBegin..iEnd by jBegin..jEnd.
    applyArea(p, ws.ScriptZoom.value_or(Workspace::GridArea{double(m.iBegin), double(m.iEnd),
                                                            double(m.jBegin), double(m.jEnd)}));
    return p;
}

void zoom(ScriptContext& ctx, const ScriptLine& line) {
    Workspace& ws = ctx.ws;
    const Model& m = ws.model;
    needRegion(line, m);
    const double lat1 = line.real(1), lat2 = line.real(2), lon1 = line.real(3), lon2 = line.real(4);
    // All four corner combinations are converted and their extremes kept, so the order of
    // LAT1/LAT2 and LON1/LON2 does not matter.
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (double lat : {lat1, lat2})
        for (double lon : {lon1, lon2}) {
            const double x = gridColumn(ws, lat, lon), y = gridRow(ws, lat, lon);
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    // The cells whose centres lie in the rectangle, within the region.
    Workspace::GridArea a{
        std::max(std::ceil(x0), double(m.iBegin)), std::min(std::floor(x1), double(m.iEnd)),
        std::max(std::ceil(y0), double(m.jBegin)), std::min(std::floor(y1), double(m.jEnd))};
    // A span of at least 1 means two columns and two rows, so 4..4 fails; because the test is
    // negated, a NaN bound also fails.
    if (!(a.xE - a.xB >= 1 && a.yE - a.yB >= 1))
        line.fail("\"zoom\": the rectangle holds fewer than two columns or rows of the region "
                  "grid");
    ws.ScriptZoom = a;
    // The open drawing's requested page follows the zoom, while ScriptZoom applies to the drawings
    // made later.
    if (FieldView* v = ctx.main.view().activeDrawing()) applyArea(v->ReqPage, a);
}

void unzoom(ScriptContext& ctx, const ScriptLine& line) {
    needRegion(line, ctx.ws.model);
    ctx.ws.ScriptZoom.reset();
    // With the zoom cleared, scriptArea returns the whole region for the open drawing.
    if (FieldView* v = ctx.main.view().activeDrawing()) {
        const TFieldPage a = scriptArea(ctx.ws);
        applyArea(v->ReqPage, {a.xB, a.xE, a.yB, a.yE});
    }
}

void section(ScriptContext& ctx, const ScriptLine& line) {
    Workspace& ws = ctx.ws;
    needRegion(line, ws.model);
    const std::string csFile = line.path(1);
    const long long w = line.integer(2), h = line.integer(3);
    const std::string file = line.path(4);
    // The range check comes before the int casts in saveSection, so int(w) and int(h) cannot
    // overflow.
    if (w < 1 || h < 1 || w > MaxPictureSide || h > MaxPictureSide)
        line.fail("\"section\": the picture width and height must be 1 to " +
                  fmtW(MaxPictureSide, 0) + " pixels, not " + fmtW(w, 0) + " x " + fmtW(h, 0));
    needLayeredField(line, ctx);
    std::vector<CSVertex> vertices = readCSFile(csFile, ws);
    // Said of the vertex file here: the picture would only say that it has no section.
    if (vertices.size() < 2)
        throw FileError(csFile, 0,
                        "the section needs two or more vertices, the file holds " +
                            std::to_string(vertices.size()));
    // The vertices replace the workspace's before the SectionView is made from the workspace.
    ws.CSVertices = std::move(vertices);
    SectionView s(ws);
    s.iCSField = ws.model.CurField;
    s.title = ctx.main.currentFieldCaption(false);
    saveSection(s, int(w), int(h), file);
}

void profile(ScriptContext& ctx, const ScriptLine& line) {
    Workspace& ws = ctx.ws;
    const Model& m = ws.model;
    needRegion(line, m);
    const double lat = line.real(1), lon = line.real(2);
    const std::string file = line.path(3);
    needLayeredField(line, ctx);
    const double x = gridColumn(ws, lat, lon), y = gridRow(ws, lat, lon);
    // Rounding half to even picks the nearest cell; x = 4.5 gives column 4 and x = 5.5 gives
    // column 6.
    const int i = int(roundHalfEven(x)), j = int(roundHalfEven(y));
    if (!m.usedCell(i, j))
        line.fail("\"profile\": the position " + fmtGeneral(lat, 8) + " " + fmtGeneral(lon, 8) +
                  " lies outside the region grid");
    // The value range of the graph is that of the area the drawings show.
    TFieldPage area;
    // When the open drawing shows a page, the graph uses that page's value range; otherwise it
    // uses the zoomed area or the whole region.
    if (const FieldView* v = ctx.main.view().activeDrawing(); v && !v->BlankPage)
        area = v->CurPage;
    else
        area = scriptArea(ws);
    area.Field = m.CurField;
    ProfileView p(ws);
    p.Profile_Draw(area, x, y, ProfileWidth, ProfileHeight);
    // A land cell only gives a warning, and the files are still written.
    if (p.table.empty())
        ctx.msg.warning("\"profile\": the cell (" + fmtW(i, 0) + " " + fmtW(j, 0) +
                        ") is land; the table is empty");
    const std::string ext = lowerExtension(file);
    // For "p.png" the graph goes to p.png and the table to p.csv; any other name, such as "p.txt",
    // receives only the table.
    const bool image = ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp";
    const std::string csv =
        image ? std::filesystem::path(file).replace_extension(".csv").string() : file;
    writeFileAtomically(csv, p.csv());
    if (image) p.SaveBitmap(file);
}

} // namespace

// Each command's minimum argument count equals the number of arguments in its usage text.
void addSectionScriptCommands(ScriptCommands& t) {
    t.add({"zoom", "LAT1 LAT2 LON1 LON2",
           "Let the following drawings show the cells whose centres lie between the latitudes "
           "LAT1 and LAT2 and the longitudes LON1 and LON2 (decimal degrees).",
           4, zoom});
    t.add({"unzoom", "", "Let the following drawings show the whole region again.", 0, unzoom});
    t.add({"section", "CSFILE WIDTH HEIGHT FILE",
           "Draw the section of the current field (salinity, temperature or substance) along "
           "the vertices of the cross-section file CSFILE and save the picture of WIDTH x HEIGHT "
           "pixels as FILE (.png, .jpg, .bmp, or .eps for Encapsulated PostScript).",
           4, section});
    t.add({"profile", "LAT LON FILE",
           "Write the vertical profile of the current field in the cell nearest to LAT, LON "
           "(decimal degrees) as the table \"Depth,Value\" to FILE; when FILE is an image "
           "(.png, .jpg, .bmp) save the graph there and the table beside it as .csv.",
           3, profile});
}

} // namespace quorlen
