// Stamping and saving pictures.
#include "display/ImageSaving.h"

#include "core/AtomicFile.h"
#include "core/FileError.h"
#include "display/FieldView.h"

#include <QBuffer>
#include <QFontMetrics>
#include <algorithm>
#include <cctype>
#include <filesystem>

namespace quorlen {

std::string stampText(double timeStamp, const std::string& formatted) {
    return timeStamp < 1e-7 ? std::string(" ") : formatted;
}

namespace {
const char* formatOf(const std::string& fileName) {
    std::string ext = std::filesystem::path(fileName).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (ext == ".JPG" || ext == ".JPEG") return "JPEG";
    if (ext == ".PNG") return "PNG";
    return "BMP";
}
} // namespace

void SaveBitmap(FieldView& v, const std::string& FileName) {
    RasterImage& page = v.GraphicPage;
    if (page.isNull()) throw FileError(FileName, 0, "there is no picture to save");
    const Model& m = v.ws.model;
    QString text = QString::fromStdString(stampText(m.TimeStamp, m.timeStampText()));
    {
        QPainter& p = page.painter();
        QFont font("Courier New");
        font.setPointSize(16);
        font.setBold(true);
        p.setFont(font);
        QFontMetrics fm(font);
        QRect box(0, 0, fm.horizontalAdvance(text), fm.height());
        box.moveBottomRight(QPoint(page.width() - 1, page.height() - 1));
        p.fillRect(box, Qt::white);
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
        page.end();
    }
    const char* format = formatOf(FileName);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!page.image().save(&buffer, format, std::string_view(format) == "JPEG" ? 95 : -1))
        throw FileError(FileName, 0, "the image could not be encoded");
    writeFileAtomically(FileName, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

} // namespace quorlen
