// Saving a child's picture as a PNG, JPEG or BMP image with the fields' time stamp in its
// lower right corner.
#pragma once

#include <string>

class QImage;

namespace quorlen {

class FieldView;

// The text stamped into a saved picture: the time stamp, or a blank when there is none.
std::string stampText(double timeStamp, const std::string& formatted);

// Stamps the picture and writes it; the extension chooses the format (".jpg"/".jpeg" JPEG
// at quality 95, ".png" PNG, anything else BMP). The stamp stays in the picture. Throws
// FileError naming the file when it cannot be written; an earlier file stays intact.
void SaveBitmap(FieldView& v, const std::string& FileName);
// Writes a picture as it stands, the format chosen by the extension as above.
void writeImageFile(const QImage& picture, const std::string& FileName);

class RasterImage;
// The same for any picture: `stamp` written in its lower right corner, its right end
// `rightGap` pixels left of the right edge, then the picture saved.
void saveStampedImage(RasterImage& page, const std::string& stamp, int rightGap,
                      const std::string& FileName);

} // namespace quorlen
