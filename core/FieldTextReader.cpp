// The text form of the field file (".fld"): header line with names, boundaries, depth
// list, and cell blocks whose layer lines are split at blanks only.
#include "core/FieldReaders.h"
#include "core/Format.h"
#include "core/GridHeader.h"
#include "core/TextScanner.h"

#include <optional>
#include <string_view>

namespace quorlen::fieldfile {

namespace {

// A damaged file could otherwise raise one message per cell; the first few name the
// problem well enough.
constexpr int MaxColumnErrors = 10;

// Splits blank-separated items off the front of a text, as the header line is read.
class Splitter {
  public:
    explicit Splitter(std::string_view s) : s_(s) {}
    std::optional<double> real() {
        while (pos_ < s_.size() && s_[pos_] == ' ')
            ++pos_;
        std::size_t b = pos_;
        while (pos_ < s_.size() && s_[pos_] != ' ')
            ++pos_;
        if (b == pos_) return std::nullopt;
        return parseReal(s_.substr(b, pos_ - b));
    }
    std::size_t position() const { return pos_; }

  private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

struct TextHeader {
    GridHeader grid;
    double xOffset = 0, yOffset = 0;
    std::array<std::string, 4> names;
};

// The rest of the first line after the time stamp and the five integers: cell size,
// origin, offsets when the cell size is negative, then up to four names in apostrophes.
void parseHeaderText(std::string rest, TextHeader& h, Messages& msg) {
    for (std::size_t p = 0; p < rest.size(); ++p)
        if (static_cast<unsigned char>(rest[p]) < ' ') {
            rest.resize(p);
            break;
        }
    std::string_view line(rest);
    // Numbers never contain an apostrophe, so they are looked for before the first one.
    Splitter split(line.substr(0, line.find('\'')));
    auto cell = split.real();
    auto lat = cell ? split.real() : std::nullopt;
    auto lon = lat ? split.real() : std::nullopt;
    if (cell && lat && lon) {
        h.grid.cellSize = *cell;
        h.grid.latitude = *lat;
        h.grid.longitude = *lon;
    } else {
        msg.warning("These fields have an old format");
        h.grid.cellSize = 9260;
        h.grid.latitude = 5350;
        h.grid.longitude = 920;
    }
    if (h.grid.cellSize < 0) {
        auto x = split.real();
        auto y = x ? split.real() : std::nullopt;
        if (x) h.xOffset = *x;
        if (y) h.yOffset = *y;
        if (!x || !y) msg.error("Something is wrong in the first line of .fld file");
    }
    std::string_view names = line.substr(split.position()).substr(0, 255);
    std::size_t pos = 0;
    for (auto& name : h.names) {
        std::size_t a = names.find('\'', pos);
        if (a == std::string_view::npos) break;
        std::size_t b = names.find('\'', a + 1);
        if (b == std::string_view::npos) break;
        name = std::string(names.substr(a + 1, b - a - 1));
        pos = b + 1;
    }
}

bool inGrid(const Model& m, long long i, long long j) {
    return i >= m.iBegin && i <= m.iEnd && j >= m.jBegin && j <= m.jEnd;
}

// Columns of one cell that layer lines are stored into.
struct CellColumns {
    float *t, *s, *u = nullptr, *v = nullptr, *vel = nullptr, *sub = nullptr;
};

// One layer line; false when a number needed by the line's form is missing or unreadable.
bool storeLayerLine(std::string_view line, const CellColumns& c, int k, bool modelResult) {
    double v[6] = {};
    bool ok[6] = {};
    int count = 0;
    bool readable = true;
    std::size_t p = 0, n = line.size();
    for (;;) {
        while (p < n && line[p] == ' ')
            ++p;
        if (p >= n) break;
        std::size_t b = p;
        while (p < n && line[p] != ' ')
            ++p;
        if (count < 6) {
            auto r = parseReal(line.substr(b, p - b));
            ok[count] = r.has_value();
            v[count] = r.value_or(0);
            readable = readable && ok[count];
        }
        ++count;
    }
    auto put = [&](float* col, int idx) {
        if (col && idx < count && ok[idx]) col[k] = toSingle(v[idx]);
    };
    if (count == 2) {
        put(c.t, 0);
        put(c.s, 1);
        return readable;
    }
    put(c.t, 2);
    put(c.s, 3);
    if (!modelResult) return readable && count >= 4;
    put(c.u, 0);
    put(c.v, 1);
    put(c.vel, 4);
    if (count == 6) put(c.sub, 5);
    return readable && count >= 5;
}

// Free-format numbers of the depth list and cell lines; nullopt at the end of the file.
std::optional<long long> nextInt(TextScanner& t) {
    if (t.atEof()) return std::nullopt;
    return t.readInt();
}
std::optional<double> nextReal(TextScanner& t) {
    if (t.atEof()) return std::nullopt;
    return t.readReal();
}

// Depth triples until one with i > iEnd (its depth below 99 is minDel) or the end.
void readDepthList(TextScanner& t, Model& m, Messages& msg) {
    for (;;) {
        auto i = nextInt(t);
        auto j = i ? nextInt(t) : std::nullopt;
        auto d = j ? nextReal(t) : std::nullopt;
        if (!d) return;
        if (*i > m.iEnd) {
            if (*d < 99) takeMinDel(m, *d, t.path(), msg);
            return;
        }
        if (inGrid(m, *i, *j)) m.Depth(int(*i), int(*j)) = toSingle(*d);
    }
}

// Cell blocks until the end line; returns false when the file ended before it.
bool readCells(TextScanner& t, Model& m, Messages& msg, Progress& progress) {
    const bool model = m.isModelResult;
    int errors = 0;
    for (;;) {
        progress.step();
        auto i = nextInt(t);
        if (!i) return false;
        if (*i > m.iEnd) return true;
        auto j = nextInt(t);
        auto n = j ? nextInt(t) : std::nullopt;
        auto level = n ? nextReal(t) : std::nullopt;
        if (!level) return false;
        double extra[3] = {};
        if (model)
            for (double& e : extra) {
                auto x = nextReal(t);
                if (!x) return false;
                e = *x;
            }
        t.skipLine();

        int c = 0;
        CellColumns cols{};
        if (inGrid(m, *i, *j)) {
            int ci = int(*i), cj = int(*j);
            c = m.LayerCount(ci, cj);
            m.Level(ci, cj) = toSingle(*level);
            if (model) {
                m.AirPressure(ci, cj) = toSingle(extra[0]);
                m.AirTemperature(ci, cj) = toSingle(extra[1]);
                m.Wind(ci, cj) = toSingle(extra[2]);
                cols.u = m.UVel.column(ci, cj);
                cols.v = m.VVel.column(ci, cj);
                cols.vel = m.Velocity.column(ci, cj);
            }
            cols.t = m.Temperature.column(ci, cj);
            cols.s = m.Salinity.column(ci, cj);
            cols.sub = m.Substance.column(ci, cj);
        }
        bool bad = false;
        for (long long k = 1; k <= *n && !t.atEnd(); ++k) {
            std::string_view line = t.readLine();
            // Layers the cell does not have (and cells outside the grid) are skipped.
            if (k <= c && !storeLayerLine(line, cols, int(k), model)) bad = true;
        }
        if (bad && ++errors <= MaxColumnErrors)
            msg.error("Error reading the column [" + std::to_string(*i) + "," + std::to_string(*j) +
                      "]");
    }
}

} // namespace

void readText(Model& m, const std::string& path, Messages& msg, Progress& progress) {
    TextScanner t = TextScanner::fromFile(path);
    TextHeader h;
    double stamp = t.requireReal("the time stamp");
    h.grid.iBegin = t.requireInt("the first column");
    h.grid.iEnd = t.requireInt("the last column");
    h.grid.jBegin = t.requireInt("the first row");
    h.grid.jEnd = t.requireInt("the last row");
    h.grid.nLayers = t.requireInt("the number of layers");
    int headerLine = t.line();
    parseHeaderText(std::string(t.readLine()), h, msg);
    checkGrid(h.grid, path, headerLine);

    setNamesAndKinds(m, h.names, false, false);
    applyGrid(m, h.grid);
    m.TimeStamp = stamp;
    m.XOffset = h.xOffset;
    m.YOffset = h.yOffset;
    checkLongitudeSpan(m, path, headerLine);
    for (int k = 1; k < m.nLayers; ++k)
        m.LayerDepth[std::size_t(k)] = toSingle(t.requireReal("a layer boundary"));
    m.LayerDepth[std::size_t(m.nLayers)] = 999999.9f;

    m.allocateDepth();
    readDepthList(t, m, msg);
    m.setupRegion();
    if (!readCells(t, m, msg, progress)) msg.error("This fields' file is corrupted");
}

} // namespace quorlen::fieldfile
