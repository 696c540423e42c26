// Opening, writing and closing an Encapsulated PostScript output: the prolog with its
// procedures, the primitives' PostScript and the line width.
#include "display/EpsOutput.h"

#include "core/AtomicFile.h"
#include "core/Format.h"

#include <QDateTime>
#include <cmath>

namespace quorlen {

namespace {

// The comments and procedures every output starts with, after its first five lines. The
// blanks that pad them are part of the file.
constexpr std::string_view Prolog[] = {
    "%%Pages: 1          ",
    "%%EndComments       ",
    "%%BeginProlog       ",
    "/fillrect % R G B sx sy xB yB ",
    "{                             ",
    " newpath                      ",
    "  moveto                      ",
    "  2 copy 2 copy               ",
    "  pop                         ",
    "  0 rlineto                   ",
    "  0 exch rlineto              ",
    "  pop pop                     ",
    "  neg 0 rlineto               ",
    " closepath                    ",
    " setrgbcolor                  ",
    " fill                         ",
    "} def                         ",
    "/setminfont % text length initfontsize ",
    "{                            ",
    " /fs exch def                 ",
    " /l  exch def                 ",
    " /tx exch def                 ",
    " /courscale {/Courier findfont exch scalefont setfont} def ",
    " fs courscale                 ",
    " tx stringwidth pop           ",
    " l exch div                   ",
    " fs mul dup                   ",
    " fs lt                        ",
    " {courscale} if               ",
    "} def                         ",
    "/centtext % Text x y          ",
    "{                             ",
    " 0 0 0 setrgbcolor            ",
    " moveto                       ",
    " dup                          ",
    " stringwidth pop              ",
    " 2 div neg                    ",
    " 0 rmoveto                    ",
    " show                         ",
    "} def                         ",
    "/righttext % Text x y         ",
    "{                             ",
    " 0 0 0 setrgbcolor            ",
    " moveto                       ",
    " dup                          ",
    " dup false charpath pathbbox  ",
    " exch pop neg add 2 div 0 exch rmoveto pop ",
    " stringwidth pop              ",
    " 2 mul neg                    ",
    " 0 rmoveto                    ",
    " show                         ",
    "} def                         ",
    "/cctext % Text x y            ",
    "{                             ",
    "/yc exch def                  ",
    "/xc exch def                  ",
    "/tx exch def                  ",
    "xc yc moveto                  ",
    "tx true charpath pathbbox     ",
    "/rty exch def                 ",
    "/rtx exch def                 ",
    "/lly exch def                 ",
    "/llx exch def                 ",
    "rtx llx sub /dx exch def      ",
    "rty lly sub /dy exch def      ",
    "xc dx 2 div sub /xb exch def  ",
    "yc dy 2 div sub /yb exch def  ",
    "1 setgray                     ",
    "newpath                       ",
    "xb yb moveto                  ",
    "dx 0 rlineto                  ",
    "0 dy rlineto                  ",
    "dx neg 0 rlineto              ",
    "0 dy neg rlineto              ",
    "fill                          ",
    "0 setgray                     ",
    "xb yb moveto                  ",
    "tx show                       ",
    "} def                         ",
    "/Times-Roman findfont 8 scalefont setfont",
    "54 72 moveto 90 rotate",
    "(Quorlen 5.0) show",
    "-90 rotate",
};

// n:w:d appended without a separator.
void num(std::string& s, double v, int w, int d) {
    // This writes the n:w:d form: width w with d decimals. Callers join numbers of width 11, 10 or
    // 15 directly, and add a space between numbers of width 1.
    appendWD(s, v, w, d);
}

// Each channel from 0 to 255 is written as the fraction setrgbcolor takes, so a red of 255 gives
// 1.000.
void rgbOf(std::string& s, Colour c, int w, int d) {
    num(s, redOf(c) / 255.0, w, d);
    num(s, greenOf(c) / 255.0, w, d);
    num(s, blueOf(c) / 255.0, w, d);
}

} // namespace

EpsOutput::EpsOutput() = default;
EpsOutput::~EpsOutput() = default;

void EpsOutput::open(const std::string& fileName, TEpsParm& parm, std::string defaultHeader) {
    // An output that is still open is dropped without reaching its target, so a new open never
    // commits the previous file.
    abandon();
    fileName_ = fileName;
    file_ = std::make_unique<AtomicFile>(fileName);
    parm_ = &parm;
    defaultHeader_ = std::move(defaultHeader);
    // If the prolog cannot be written, the half-made output is abandoned, so active() is false
    // before the error goes on.
    try {
        writePrologue();
    } catch (...) {
        abandon();
        throw;
    }
}

void EpsOutput::writePrologue() {
    const TEpsParm& p = *parm_;
    writeLine("%!PS-Adobe-3.0 EPSF-3.0 ");
    writeLine("%%Creator: Quorlen 5.0");
    writeLine("%%CreationDate: " +
              QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss").toStdString());
    // Millimetres become points here: 210 mm gives 210 / 25.4 * 72 = 595.3, written as 595.
    line_ = "%%BoundingBox: 0 0 ";
    appendW(line_, (long long)roundHalfEven(p.SizeX / 25.4 * 72), 1);
    line_ += ' ';
    appendW(line_, (long long)roundHalfEven(p.SizeY / 25.4 * 72), 1);
    put();
    writeLine("%%Title: Quorlen output ");
    for (std::string_view l : Prolog)
        writeLine(l);
}

void EpsOutput::close() {
    if (!file_) return;
    // file_ is emptied before the commit, so the output counts as closed even when commit throws.
    std::unique_ptr<AtomicFile> f = std::move(file_);
    f->commit();
}

void EpsOutput::abandon() noexcept {
    file_.reset(); // the temporary file goes with it
}

void EpsOutput::put() {
    // Every line ends with CR LF, and line_ is cleared so that the next primitive composes from
    // empty.
    line_ += "\r\n";
    file_->write(line_);
    line_.clear();
}

void EpsOutput::writeLine(std::string_view text) {
    if (!file_) return;
    line_ = text;
    put();
}

void EpsOutput::line(double X1, double Z1, double X2, double Z2, Colour c) {
    if (!file_) return;
    // The colour goes first, then the path. line_ is empty here because put() always leaves it so.
    rgbOf(line_, c, 11, 3);
    line_ += " setrgbcolor\r\n newpath\r\n";
    num(line_, X1, 11, 3);
    num(line_, Z1, 11, 3);
    line_ += " moveto\r\n";
    num(line_, X2, 11, 3);
    num(line_, Z2, 11, 3);
    line_ += " lineto\r\n stroke";
    put();
}

void EpsOutput::polygon(const double* X, const double* Z, int n, Colour c) {
    if (!file_ || n < 1) return;
    // The path is built and closed before its colour is set and it is filled.
    line_ = " newpath\r\n";
    for (int k = 0; k < n; ++k) {
        num(line_, X[k], 11, 3);
        num(line_, Z[k], 11, 3);
        line_ += k == 0 ? " moveto\r\n" : " lineto\r\n";
    }
    line_ += " closepath\r\n";
    rgbOf(line_, c, 11, 3);
    line_ += " setrgbcolor\r\n fill";
    put();
}

void EpsOutput::polyline(const double* X, const double* Z, int n) {
    if (!file_ || n < 1) return;
    // Isolines are always stroked black and 0.2 points wide. The width also stays in the graphics
    // state for later shapes.
    setLineWidth(0.2);
    line_ = " 0.0 0.0 0.0 setrgbcolor\r\n";
    for (int k = 0; k < n; ++k) {
        num(line_, X[k], 11, 3);
        num(line_, Z[k], 11, 3);
        line_ += k == 0 ? " moveto\r\n" : " lineto\r\n";
        // Past 4096 characters the composed text goes out early. Its trailing CR LF is cut first
        // because put() adds one, so the points carry on in the next line without a blank line.
        if (line_.size() > 4096) { // long lines go out in pieces
            line_.resize(line_.size() - 2);
            put();
        }
    }
    line_ += " stroke";
    put();
}

void EpsOutput::setLineWidth(double points) {
    if (!file_) return;
    // Before any page set-up there is no scale yet: the width stays in points.
    const double scale = parm_->Scale > 0 ? parm_->Scale : 1;
    // After beginPage, Scale is points per picture unit, so 0.25 points at a Scale of 2 is written
    // as 0.125.
    num(line_, points / scale, 10, 5);
    line_ += " setlinewidth";
    put();
}

std::string EpsOutput::quoted(std::string_view text) {
    // The limit of 127 counts bytes, not characters.
    std::size_t n = std::min<std::size_t>(text.size(), 127);
    // Never cut a character of a multi-byte sequence in two.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    std::string s = "(";
    for (unsigned char ch : text.substr(0, n)) {
        if (ch == '(' || ch == ')' || ch == '\\') {
            s += '\\';
            s += char(ch);
        } else if (ch < 32 || ch > 126) {
            s += '\\';
            s += char('0' + (ch >> 6));
            s += char('0' + ((ch >> 3) & 7));
            s += char('0' + (ch & 7));
        } else {
            s += char(ch);
        }
    }
    return s + ")";
}

} // namespace quorlen
