// Loading a field file of either form into the model, and writing the ordinary text form.
#include "core/FieldFile.h"

#include "core/Coordinates.h"
#include "core/FieldLines.h"
#include "core/FieldReaders.h"
#include "core/FileError.h"
#include "core/Format.h"
#include "core/NetCdfFile.h"
#include "core/Palette.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace quorlen {

namespace fieldfile {

void setNamesAndKinds(Model& m, const std::array<std::string, 4>& names, bool binary,
                      bool longHeader) {
    m.setDefaultFieldNames();
    m.fieldName(fTemperature) = names[0];
    m.fieldName(fSalinity) = names[1];
    if (binary) {
        m.fieldName(fSubstance) = names[3];
        m.isModelResult = true;
        m.SubstancePresent = longHeader;
    } else {
        m.isModelResult = !names[2].empty();
        m.SubstancePresent = !names[3].empty();
        if (m.isModelResult) {
            m.fieldName(fVelocity) = names[2];
            m.fieldName(fSubstance) = names[3];
        } else {
            for (int f : {fSubstance, fVelocity, fLevel, fAirPressure, fAirTemperature, fWind})
                m.fieldName(f).clear();
        }
    }
    // The model keeps its sediments in the air pressure column when it carries a tracer.
    if (m.fieldName(fSubstance) == "Tracer") m.fieldName(fAirPressure) = "Sediments";
}

void markPresentFields(Model& m) {
    for (int f : {fSalinity, fTemperature, fSubstance})
        if (!m.fieldName(f).empty()) m.field3D(f)->presence() = 0;
}

} // namespace fieldfile

namespace {
bool isTextForm(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".fld";
}
} // namespace

Model readFieldModel(const Workspace& ws, const std::string& path, Messages& msg,
                     Progress& progress, std::size_t step) {
    BusyScope busy(progress);
    // The file is read into a model of its own, so that a file that cannot be read costs
    // nothing: the fields in memory may be the only copy of an interpolation. What a field
    // file does not redefine carries over from the model it replaces.
    Model fresh;
    const Model& m = ws.model;
    fresh.minDel = m.minDel;
    fresh.XOffset = m.XOffset; // the binary form has no offsets
    fresh.YOffset = m.YOffset;
    fresh.CurField = m.CurField;
    fresh.CurLayer = m.CurLayer;
    if (isTextForm(path))
        fieldfile::readText(fresh, path, msg, progress);
    else if (isNetCdfName(path))
        fieldfile::readNetCdf(fresh, path, msg, progress, step);
    else
        fieldfile::readBinary(fresh, path, msg, progress);
    fieldfile::markPresentFields(fresh);
    if (!ws.BatchDrawing) fresh.selectDefaults();
    fresh.RegionLoaded = true;
    return fresh;
}

void takeFields(Workspace& ws, Model fields, const std::string& path) {
    ws.model = std::move(fields);
    ws.FieldFileName = path;
    if (!ws.BatchDrawing) resetDisplaySettings(ws.model, ws.display);
}

void readFields(Workspace& ws, const std::string& path, Messages& msg, Progress& progress,
                std::size_t step) {
    takeFields(ws, readFieldModel(ws, path, msg, progress, step), path);
}

namespace {

// Cuts `s` to at most `n` bytes, not inside a UTF-8 sequence.
std::string cutName(const std::string& s, std::size_t n) {
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

} // namespace

void writeFields(const Workspace& ws, const std::string& path, double stamp,
                 const std::string& name1In, const std::string& name2In, Messages* msg) {
    // Each name gets half of the room, and what one leaves the other may use.
    std::string name1 = quotableName(name1In), name2 = quotableName(name2In);
    if (name1.size() + name2.size() > MaxFieldNamesLength) {
        std::size_t half = MaxFieldNamesLength / 2;
        std::size_t room1 = std::max(half, MaxFieldNamesLength - std::min(name2.size(), half));
        name1 = cutName(name1, room1);
        name2 = cutName(name2, MaxFieldNamesLength - name1.size());
        if (msg)
            msg->warning(path + ": the field names are cut to " +
                         fmtW(long(MaxFieldNamesLength), 0) +
                         " characters in all, as many as the file can give back");
    }
    const Model& m = ws.model;
    if (!m.RegionLoaded)
        throw FileError(path, 0, "no region is loaded, so there are no fields to write");
    AtomicFile f(path);
    std::string s;
    appendWD(s, stamp, 8, 1);
    for (int v : {m.iBegin, m.iEnd, m.jBegin, m.jEnd})
        appendW(s, v, 6);
    appendW(s, m.nLayers, 5);
    appendWD(s, m.HasOffsets ? -m.CellSize : m.CellSize, 8, 1);
    double lat = ddmmOfDegrees(m.LatOrigin), lon = ddmmOfDegrees(m.LonOrigin);
    // Projected grids are marked by latitude 9900 and place themselves by their offsets.
    // A latitude/longitude grid with offsets still needs its longitude origin: it is 0 in
    // grids made by the program, and any other value is kept rather than lost.
    if (m.HasOffsets && m.Projected) {
        lat = 9900;
        lon = 0;
    }
    appendWD(s, lat, 8, 1);
    appendWD(s, lon, 8, 1);
    if (m.HasOffsets) {
        s += ' ';
        appendWD(s, m.XOffset, 11, 1);
        s += ' ';
        appendWD(s, m.YOffset, 11, 1);
        s += ' ';
    }
    s += " '" + name1 + "'  '" + name2 + "' ";
    f.line(s);
    writeBoundaryLines(f, m);
    writeDepthList(f, m);
    try {
        for (int i = m.iBegin; i <= m.iEnd; ++i)
            for (int j = m.jBegin; j <= m.jEnd; ++j) {
                int c = m.LayerCount(i, j);
                if (c <= 0) continue;
                auto [cellLat, cellLon] = latLonOf(ws.model, ws.projection, i, j);
                s.clear();
                appendW(s, i, 6);
                appendW(s, j, 6);
                appendW(s, c, 4);
                appendWD(s, 0, 7, 3);
                appendWD(s, cellLon, 12, 6);
                appendWD(s, cellLat, 12, 6);
                s += "\r\n";
                const float* t = m.Temperature.column(i, j);
                const float* sal = m.Salinity.column(i, j);
                for (int k = 1; k <= c; ++k) {
                    appendWD(s, t[k], 7, 2);
                    s += ' ';
                    appendWD(s, sal[k], 7, 2);
                    s += "\r\n";
                }
                f.write(s);
            }
    } catch (const ProjectionError& e) {
        throw FileError(path, 0, e.what());
    }
    s.clear();
    for (int k = 0; k < 3; ++k)
        appendW(s, 99999, 6);
    appendWD(s, 99.9, 7, 3);
    f.line(s);
    f.commit();
}

} // namespace quorlen
