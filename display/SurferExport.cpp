// Writing the Surfer grid, blanking and list files.
#include "display/SurferExport.h"

#include "core/AtomicFile.h"
#include "core/Coordinates.h"
#include "core/Format.h"
#include "display/FieldView.h"
#include "display/ValueLookup.h"

#include <filesystem>

namespace quorlen {

// The names share the list file's stem: "a.csv" gives "a.bln" and "a.grd"; a name without
// extension gets them appended.
SurferFiles surferFilesOf(const std::string& listFileName) {
    std::filesystem::path p(listFileName);
    auto with = [&](const char* ext) {
        return std::filesystem::path(p).replace_extension(ext).string();
    };
    return {listFileName, with(".bln"), with(".grd")};
}

void SaveSurfer(const FieldView& v, const std::string& listFileName) {
    const Workspace& ws = v.ws;
    const Model& m = ws.model;
    const TFieldPage& pg = v.CurPage;
    const SurferFiles names = surferFilesOf(listFileName);
    // The files are committed only after every row is written, grid first.
    AtomicFile csv(names.csv), bln(names.bln), grd(names.grd);
    std::string s = "DSAA";
    grd.line(s);
    s.clear();
    // Column and row counts of the page: xB 0 to xE 9 gives 10 columns.
    appendW(s, (long long)roundHalfEven(pg.xE - pg.xB + 1), 4);
    appendW(s, (long long)roundHalfEven(pg.yE - pg.yB + 1), 4);
    grd.line(s);
    const auto [latB, lonB] = latLonOf(m, ws.projection, pg.xB, pg.yB);
    const auto [latE, lonE] = latLonOf(m, ws.projection, pg.xE, pg.yE);
    // Ranges go x before y, so longitude comes first, then latitude, then the page's value range.
    grd.line(fmtWD(lonB, 3, 4) + " " + fmtWD(lonE, 3, 4));
    grd.line(fmtWD(latB, 3, 4) + " " + fmtWD(latE, 3, 4));
    grd.line(fmtWD(pg.zB, 5, 4) + " " + fmtWD(pg.zE, 5, 4));

    const PageValues values(m, pg);
    std::string row, list, blank;
    // The 1e-6 tolerance keeps the last row and column despite sums of 1; each row of the page
    // becomes one grid line, each cell one list line.
    for (double y = pg.yB; y <= pg.yE + 1e-6; y += 1) {
        row.clear();
        for (double x = pg.xB; x <= pg.xE + 1e-6; x += 1) {
            const int i = int(roundHalfEven(x)), j = int(roundHalfEven(y));
            const auto [lat, lon] = latLonOf(m, ws.projection, x, y);
            list.clear();
            appendWD(list, lon, 3, 4);
            list += ',';
            appendWD(list, lat, 3, 4);
            list += ',';
            double value;
            // A cell counts only with a value and one or more layers; otherwise the list gets
            // 0.0000, the grid twice zE and the blanking file the cell's outline.
            if (values.get(i, j, value) && m.LayerCount(i, j) > 0) {
                appendWD(list, value, 3, 4);
                row += ' ';
                appendWD(row, value, 2, 2);
            } else {
                list += "0.0000";
                row += ' ';
                appendWD(row, 2 * pg.zE, 2, 2);
                // The cell as a rectangle in longitude and latitude from its south-west to
                // its north-east corner, closed.
                const auto [latSW, lonSW] = latLonOf(m, ws.projection, x - 0.5, y - 0.5);
                const auto [latNE, lonNE] = latLonOf(m, ws.projection, x + 0.5, y + 0.5);
                // A header of 5 points and 1, then the five corners with CRLF line ends written
                // explicitly.
                blank = "5,1\r\n";
                for (auto [lon, lat] : {std::pair{lonSW, latSW},
                                        {lonSW, latNE},
                                        {lonNE, latNE},
                                        {lonNE, latSW},
                                        {lonSW, latSW}}) {
                    appendWD(blank, lon, 3, 4);
                    blank += ',';
                    appendWD(blank, lat, 3, 4);
                    blank += "\r\n";
                }
                bln.write(blank);
            }
            csv.line(list);
        }
        grd.line(row);
    }
    grd.commit();
    bln.commit();
    csv.commit();
}

} // namespace quorlen
