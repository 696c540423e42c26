// The T–S diagram of station samples: practical salinity across, potential temperature up,
// each sample a dot coloured by its depth with the palette legend beside the plot, and the
// σ0 isopycnals drawn as labelled isolines over a computed σ0 grid. The same picture goes
// to the screen, to PNG and to Encapsulated PostScript; zooming narrows the value ranges.
#pragma once

#include "core/DisplaySettings.h"
#include "display/RasterImage.h"

#include <optional>
#include <string>
#include <vector>

namespace quorlen {

// One sample as the diagram shows it.
struct TsPoint {
    std::string station; // "database/id"
    double lat = 0, depth = 0;
    double t = 0, s = 0; // in-situ temperature (°C) and practical salinity
};

struct TsRange {
    double sMin = 0, sMax = 1, tMin = 0, tMax = 1;
    bool operator==(const TsRange&) const = default;
};

// One isopycnal: its σ0 and its lines in pixels.
struct Isopycnal {
    double sigma0;
    std::vector<std::vector<std::pair<double, double>>> lines;
};

class TsDiagram {
  public:
    explicit TsDiagram(std::vector<TsPoint> samples);

    const std::vector<TsPoint>& samples() const { return samples_; }
    // Potential temperature (°C, surface reference) of sample n.
    double theta(std::size_t n) const { return theta_[n]; }

    // The picture's size in pixels; the plot leaves room for axes and the legend.
    void setSize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    // The ranges the samples fill, with a margin; the start and the end of every zoom.
    TsRange fittedRange() const { return fitted_; }
    const TsRange& range() const { return range_; }
    void setRange(const TsRange& r) { range_ = r; }
    // The ranges a rubber band between two pixels asks for; none for a band of less than
    // three pixels either way.
    std::optional<TsRange> zoomedRange(int x1, int y1, int x2, int y2) const;

    // Pixel of a salinity and potential temperature, and back.
    std::pair<double, double> pixelOf(double s, double theta) const;
    std::pair<double, double> valueAt(double x, double y) const;
    // The sample drawn nearest to the pixel within `radius` pixels (the last drawn of equal
    // distance, as it lies on top).
    std::optional<std::size_t> sampleAt(double x, double y, double radius = 4) const;
    // "station 3/77-0012, 45.0 m: S 7.412, T 6.020 °C, θ 6.017 °C, σ0 5.721" for the
    // status line.
    std::string describe(std::size_t n) const;

    const Palette& depthPalette() const { return depthPalette_; }
    // σ0 levels and their lines for the current range and size.
    std::vector<Isopycnal> isopycnals() const;

    void draw(RasterImage& image) const;
    // PNG (or JPEG, BMP by the extension) or, for ".eps", Encapsulated PostScript. Throws
    // FileError; an earlier file stays as it was.
    void save(const std::string& path) const;

  private:
    struct Plot {
        int left, top, right, bottom;
    };
    Plot plot() const;
    bool insidePlot(double x, double y) const;
    void writeEps(const std::string& path) const;

    std::vector<TsPoint> samples_;
    std::vector<double> theta_;
    Palette depthPalette_;
    TsRange fitted_, range_;
    int width_ = 640, height_ = 480;
};

// "Salinity" and "Potential temperature (°C)": the axis titles.
inline constexpr const char* TsSalinityTitle = "Salinity";
inline constexpr const char* TsTemperatureTitle = "Potential temperature (\u00b0C)";

} // namespace quorlen
