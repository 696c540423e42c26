// Drawing, readout and saving of section pictures.
#include "display/SectionView.h"

#include "analysis/CrossSection.h"
#include "core/FileError.h"
#include "core/Format.h"
#include "display/ImageSaving.h"
#include "display/PaletteLegend.h"

#include <QFontMetrics>
#include <cctype>
#include <cmath>

namespace quorlen {

QFont graphFont() {
    return legendFont();
}

SectionView::SectionView(Workspace& w) : ws(w) {}

void SectionView::CS_Draw(int width, int height) {
    // Blank stays true while drawing, so readout() gives empty panels until the picture is
    // complete.
    Blank = true;
    drawn_ = false;
    // Sizes below 1 become 1, so the picture is never null; a section that does not fit then
    // leaves it white.
    Map.reset(std::max(width, 1), std::max(height, 1));
    // 75 pixels at the right stay free for the legend, which starts 65 pixels from the right edge
    // and is 25 wide.
    DrawCSDistribution(75);
    const QFontMetrics fm(graphFont());
    if (drawn_ && iCSField >= FirstField && iCSField <= LastField)
        drawPaletteLegend(Map, Map.width() - 65, fm.height(), 25, Map.height() - 2 * fm.height(),
                          ws.display.palette(iCSField));
    Map.end();
    Blank = false;
}

void SectionView::DrawCSDistribution(int paletteWidth) {
    const CrossSection section(ws.model, iCSField, ws.CSVertices);
    length_ = section.length();
    Dmax_ = section.maxDepth();
    lookups_ = 0;
    const QFontMetrics fm(graphFont());
    MapPage.set(0, length_, 0, Dmax_, Map.width(), Map.height(), fm.horizontalAdvance("99999"),
                fm.height(), paletteWidth);
    // Each of these leaves drawn_ false and the picture white, and an open PostScript output is
    // abandoned.
    if (!section.drawable() || !(Dmax_ > 0) || !MapPage.usable()) {
        eps.abandon();
        return;
    }
    drawn_ = true;
    EpsPageRequest page{.field = iCSField,
                        .X1 = 0,
                        .X2 = length_,
                        .Y1 = 0,
                        .Y2 = Dmax_,
                        .ratio = MapPage.sx / MapPage.sy,
                        .palette = true,
                        .flip = true,
                        .footer = title};
    page.fieldPalette = &ws.display.palette(iCSField);
    page.sectionAxis = true;
    for (const CSVertex& v : ws.CSVertices)
        page.sectionVertices.emplace_back(v.x, v.y);
    eps.beginPage(page);
    // columns() calls back once per colour run, which goes to the picture and, while eps is
    // active, to the PostScript page; it returns the cell lookups made.
    lookups_ = section.columns(
        MapPage, ws.section.CSQuality, ws.display.palette(iCSField),
        [this](const SectionRun& r) { MapFillRect(r.x1, r.y1, r.x2, r.y2, r.colour); });
    eps.close(); // the labels and axes go to the picture only
    drawLabelsAndAxes();
}

void SectionView::MapFillRect(double x1, double y1, double x2, double y2, Colour c) {
    // Corners become pixels one by one; fillRect takes them in either order and leaves out the
    // right and bottom edges, so adjoining runs share no pixels.
    Map.fillRect(MapPage.iPixel(x1), MapPage.jPixel(y1), MapPage.iPixel(x2), MapPage.jPixel(y2), c);
    if (!eps.active()) return;
    // The line reads r g b w h x y fillrect in section units: a run at distances 5 to 8 and depths
    // 10 to 30 gives w 3, h 20, x 5, y 10.
    std::string s;
    appendWD(s, redOf(c) / 255.0, 8, 4);
    appendWD(s, greenOf(c) / 255.0, 8, 4);
    appendWD(s, blueOf(c) / 255.0, 8, 4);
    for (double v : {std::fabs(x2 - x1), std::fabs(y2 - y1), std::min(x1, x2), std::min(y1, y2)}) {
        s += ' ';
        appendWD(s, v, 1, 4);
    }
    s += " fillrect";
    eps.writeLine(s);
}

void SectionView::drawLabelsAndAxes() {
    QPainter& p = Map.painter();
    p.setFont(graphFont());
    const QFontMetrics fm(p.font());
    const QColor black(Qt::black);
    p.setPen(black);
    const int top = MapPage.jPixel(0);
    const CrossSection section(ws.model, iCSField, ws.CSVertices);
    for (std::size_t v = 0; v < ws.CSVertices.size(); ++v) {
        const QString letter(QChar(vertexLetter(v)));
        const int x = MapPage.iPixel(section.distanceOf(v));
        const int w = fm.horizontalAdvance(letter);
        // The first letter starts at its vertex instead of being centred, so it is not cut at the
        // left edge.
        const QRect box(v == 0 ? x : x - w / 2, top - fm.height(), w, fm.height());
        p.fillRect(box, Qt::white);
        p.drawText(box, Qt::AlignCenter, letter);
        p.drawLine(x, top, x, top + 5);
    }
    const int left = MapPage.iPixel(0);
    p.drawLine(left, top, MapPage.iPixel(length_), top);
    const int step = depthAxisStep(Dmax_);
    // Labels stand at multiples of step below Dmax_: Dmax_ 230 with step 50 gives 0 to 200.
    for (double y = 0; y < Dmax_; y += step) {
        const QString label = QString::number(roundHalfEven(y), 'f', 0);
        const int j = MapPage.jPixel(y);
        const int w = fm.horizontalAdvance(label);
        p.drawText(QRect(left - 2 - w, j - fm.height() / 2, w, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, label);
        p.drawLine(left, j, left + 5, j);
    }
    // The axis runs on to the first multiple of step not below Dmax_, so 230 with step 50 ends it
    // at 250.
    p.drawLine(left, top, left, MapPage.jPixel(std::ceil(Dmax_ / step) * step));
}

std::string SectionView::emptyReason() const {
    // The checks follow the drawing's own order; when none applies, the page was not usable.
    if (ws.CSVertices.size() < 2) return "the section needs two or more vertices";
    if (!(length_ > 0)) return "the vertices of the section lie on one point";
    if (!(Dmax_ > 0)) return "the section crosses no water";
    return "the picture is too small for the section";
}

std::pair<std::string, std::string> SectionView::readout(int i, int j) const {
    if (Blank || !drawn_) return {};
    const double l = MapPage.xCoord(i), z = MapPage.yCoord(j);
    if (!(l >= 0 && l <= length_ && z >= 0 && z <= Dmax_)) return {};
    const CrossSection section(ws.model, iCSField, ws.CSVertices);
    const double f = section.GetF(l, z);
    // Values of 1e35 or more count as no value and leave the second panel empty.
    return {"h=" + fmtFixedSig(z, 3, 1), f < 1e35 ? "f=" + fmtFixedSig(f, 4, 2) : std::string()};
}

void SectionView::SaveBitmap(const std::string& FileName) {
    const Model& m = ws.model;
    saveStampedImage(Map, stampText(m.TimeStamp, m.timeStampText()), 75, FileName);
}

void SectionView::SaveAsPostscript(const std::string& FileName, int width, int height) {
    eps.open(FileName, ws.display.eps, ws.FieldFileName);
    // Drop abandons the output however this method is left, the throw below included.
    struct Drop {
        EpsOutput& e;
        ~Drop() { e.abandon(); }
    } drop{eps};
    CS_Draw(width, height);
    if (!drawn_) throw FileError(FileName, 0, "there is no section to write: " + emptyReason());
}

void saveSection(SectionView& s, int width, int height, const std::string& FileName) {
    // The last four characters are compared case-blind, so "MAP.EPS" is written as PostScript;
    // shorter names go the image way.
    std::string ext = FileName.size() >= 4 ? FileName.substr(FileName.size() - 4) : "";
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".eps") {
        s.SaveAsPostscript(FileName, width, height);
        return;
    }
    // The picture is drawn again at the requested size, replacing the view's current one, before
    // it is checked and saved.
    s.CS_Draw(width, height);
    if (!s.sectionDrawn())
        throw FileError(FileName, 0, "there is no section to save: " + s.emptyReason());
    s.SaveBitmap(FileName);
}

} // namespace quorlen
