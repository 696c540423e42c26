// Stamping and saving pictures.
#include "display/ImageSaving.h"

#include "core/AtomicFile.h"
#include "core/FileError.h"
#include "display/FieldView.h"

#include <QBuffer>
#include <QFontMetrics>
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>

namespace quorlen {

// A time stamp under 1e-7, zero or negative included, counts as none and gives one space, so the
// saved corner gets a small blank white box and no digits.
std::string stampText(double timeStamp, const std::string& formatted) {
    return timeStamp < 1e-7 ? std::string(" ") : formatted;
}

namespace {
// The extension is upper-cased first, so ".Jpeg", ".jpg" and ".JPG" all give "JPEG". A file with
// no extension, or any other one, is written as BMP.
const char* formatOf(const std::string& fileName) {
    std::string ext = std::filesystem::path(fileName).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (ext == ".JPG" || ext == ".JPEG") return "JPEG";
    if (ext == ".PNG") return "PNG";
    return "BMP";
}

// The same picture with a colour table, when it has at most 256 colours (colour drawings
// usually do). A PNG of it is lossless, half the size and encodes twice as fast.
std::optional<QImage> withColourTable(const QImage& img) {
    QImage out(img.size(), QImage::Format_Indexed8);
    out.setDotsPerMeterX(img.dotsPerMeterX());
    out.setDotsPerMeterY(img.dotsPerMeterY());
    QList<QRgb> table;
    constexpr std::size_t tableSlots = 1024; // open addressing, at most 256 of them used
    std::array<QRgb, tableSlots> keys{};
    std::array<int, tableSlots> index;
    index.fill(-1);
    for (int y = 0; y < img.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        uchar* dst = out.scanLine(y);
        QRgb prev = 0;
        int prevIndex = -1;
        for (int x = 0; x < img.width(); ++x) {
            // The alpha byte is forced to opaque, so colours that differ only in alpha share one
            // table entry.
            QRgb c = src[x] | 0xff000000u;
            // A run of equal pixels reuses the previous index without a lookup. prevIndex < 0
            // makes the first pixel of each row look its colour up even when that colour equals
            // the initial prev of 0.
            if (c != prev || prevIndex < 0) {
                // The 32-bit product wraps, and its top ten bits, shifted down by 22, give a slot
                // from 0 to 1023.
                std::size_t h = (c * 2654435761u) >> 22 & (tableSlots - 1);
                // Linear probing moves on until it finds the colour or an empty slot. At most 256
                // of the 1024 slots fill, so an empty slot is always found.
                while (index[h] >= 0 && keys[h] != c)
                    h = (h + 1) & (tableSlots - 1);
                if (index[h] < 0) {
                    // A 257th distinct colour gives up. The caller then encodes the full-colour
                    // picture.
                    if (table.size() == 256) return std::nullopt;
                    keys[h] = c;
                    index[h] = int(table.size());
                    table.append(c);
                }
                prev = c;
                prevIndex = index[h];
            }
            dst[x] = uchar(prevIndex);
        }
    }
    out.setColorTable(table);
    return out;
}
} // namespace

void SaveBitmap(FieldView& v, const std::string& FileName) {
    const Model& m = v.ws.model;
    saveStampedImage(v.GraphicPage, stampText(m.TimeStamp, m.timeStampText()), 0, FileName);
}

void saveStampedImage(RasterImage& page, const std::string& stamp, int rightGap,
                      const std::string& FileName) {
    // A null picture throws before anything is painted or written.
    if (page.isNull()) throw FileError(FileName, 0, "there is no picture to save");
    QString text = QString::fromStdString(stamp);
    {
        QPainter& p = page.painter();
        QFont font("Courier New");
        font.setPointSize(16);
        font.setBold(true);
        p.setFont(font);
        QFontMetrics fm(font);
        QRect box(0, 0, fm.horizontalAdvance(text), fm.height());
        // The box's bottom-right corner sits on the last pixel, moved rightGap pixels left. For an
        // 800x600 picture with a gap of 0, that is (799,599).
        box.moveBottomRight(QPoint(page.width() - 1 - rightGap, page.height() - 1));
        // The white fill keeps the black text readable over any colour beneath it.
        p.fillRect(box, Qt::white);
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
        // Painting is ended here, before the picture is read for encoding.
        page.end();
    }
    writeImageFile(page.image(), FileName);
}

void writeImageFile(const QImage& picture, const std::string& FileName) {
    const char* format = formatOf(FileName);
    // The image is encoded into memory first, so a failed encode throws before any file is
    // touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    std::optional<QImage> indexed;
    // Only PNG tries the indexed copy. When that copy is not possible, the original picture is
    // encoded.
    if (std::string_view(format) == "PNG") indexed = withColourTable(picture);
    const QImage& image = indexed ? *indexed : picture;
    // JPEG at quality 95. PNG at zlib level 4 (Qt's quality 50): within a few per cent of
    // the default level's size at half its time.
    const int quality = std::string_view(format) == "JPEG"  ? 95
                        : std::string_view(format) == "PNG" ? 50
                                                            : -1;
    if (!image.save(&buffer, format, quality))
        throw FileError(FileName, 0, "the image could not be encoded");
    // The bytes are written only after encoding succeeds, through the atomic writer.
    writeFileAtomically(FileName, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

} // namespace quorlen
