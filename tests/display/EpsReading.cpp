// Parsing our PostScript output and rendering it with Ghostscript.
#include "tests/display/EpsReading.h"

#include "core/Format.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

namespace quorlen::test {

// Splits only on CR LF, and the piece after the last CR LF runs to the end of the text. When no CR
// LF is left, end becomes size and at moves past it, which ends the loop. So "a\r\nb" gives {"a",
// "b"}, and a file ending in CR LF gets no empty last line.
std::vector<std::string> epsLines(const std::string& path) {
    const std::string text = readFile(path);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // Since only CR LF splits, any lone LF stays inside a line and is caught here.
        EXPECT_EQ(line.find('\n'), std::string::npos) << "bare line feed in " << line;
        lines.push_back(line);
        at = end + 2;
    }
    return lines;
}

// Each line's last word is read as the operator and the words before it as operands. The colour
// from setrgbcolor carries over to later paths. A stroke or fill closes the points gathered since
// the last moveto.
std::vector<EpsPath> epsPaths(const std::string& path) {
    std::vector<EpsPath> paths;
    int translates = 0;
    EpsPath cur;
    double r = 0, g = 0, b = 0;
    for (const std::string& line : epsLines(path)) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        if (words.empty()) continue;
        const std::string& op = words.back();
        // Lines up to and including the third one ending in translate or scale are skipped,
        // whatever their operator.
        if (translates < 3) {
            if (op == "translate" || op == "scale") ++translates;
            continue;
        }
        // words.at throws when an operand is missing, and parseReal's result is dereferenced
        // unchecked.
        auto number = [&](std::size_t k) { return *parseReal(words.at(k)); };
        if (op == "setrgbcolor") {
            r = number(0);
            g = number(1);
            b = number(2);
        } else if (op == "moveto") {
            // A moveto drops any points gathered without a closing stroke or fill.
            cur.points = {{number(0), number(1)}};
        } else if (op == "lineto") {
            cur.points.emplace_back(number(0), number(1));
        } else if (op == "stroke" || op == "fill") {
            cur.r = r;
            cur.g = g;
            cur.b = b;
            cur.filled = op == "fill";
            paths.push_back(cur);
            cur = {};
        }
    }
    return paths;
}

QImage renderEps(const std::string& epsPath) {
    const std::string png = epsPath + ".png", log = epsPath + ".log";
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r72 "
                                "-sOutputFile='" +
                                png + "' '" + epsPath + "' >'" + log + "' 2>&1";
    const int rc = std::system(command.c_str());
    const std::string output = readFile(log);
    EXPECT_EQ(rc, 0) << output;
    EXPECT_EQ(output.find("Error"), std::string::npos) << output;
    // When gs exits non-zero, a null image is returned. An "Error" in the log with a zero exit
    // fails the test but still loads the PNG.
    if (rc != 0) return {};
    return QImage(QString::fromStdString(png));
}

} // namespace quorlen::test
