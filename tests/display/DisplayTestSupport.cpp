// Synthetic models for the drawing tests, and the Qt application they need.
#include "tests/display/DisplayTestSupport.h"

#include "core/Palette.h"
#include "display/RasterImage.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace quorlen::test {

namespace {
// Fonts and image writers need a Qt application; one lives for the whole test run.
class GuiEnvironment final : public ::testing::Environment {
  public:
    // SetUp runs once before the first test; the offscreen platform is chosen only when
    // QT_QPA_PLATFORM is unset, so a platform set in the environment is kept.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps references to argc and argv, so both are members that outlive
        // app_.
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

  private:
    int argc_ = 1;
    // argv entries must be writable char*, which is why a named array is used instead of a string
    // literal.
    char name_[16] = "tests_display";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};
// The environment is registered during static initialization, before the tests run, and googletest
// takes ownership of it.
[[maybe_unused]] ::testing::Environment* const guiEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);
} // namespace

std::unique_ptr<Workspace> makeWorkspace(int ni, int nj, int nLayers,
                                         const std::function<double(int, int)>& depth) {
    auto ws = std::make_unique<Workspace>();
    Model& m = ws->model;
    m.iBegin = 1;
    m.iEnd = ni;
    m.jBegin = 1;
    m.jEnd = nj;
    m.nLayers = nLayers;
    m.CellSize = 1000;
    // Boundary k lies at 10 k metres; e.g. nLayers = 3 gives 0, 10, 20 and then 999999.9 as the
    // last bottom, below any depth passed in.
    for (int k = 0; k < nLayers; ++k)
        m.LayerDepth[std::size_t(k)] = float(10 * k);
    m.LayerDepth[std::size_t(nLayers)] = 999999.9f;
    // Depth storage must be allocated before the per-cell depths are written, and setupRegion runs
    // only after all of them are.
    m.allocateDepth();
    for (int i = 1; i <= ni; ++i)
        for (int j = 1; j <= nj; ++j)
            m.Depth(i, j) = float(depth(i, j));
    m.setupRegion();
    m.setDefaultFieldNames();
    // Each of the three 3D fields is marked with presence 0, the same value fillField sets after
    // writing values.
    for (int f : {fSalinity, fTemperature, fSubstance})
        m.field3D(f)->presence() = 0;
    m.CurField = fTemperature;
    m.CurLayer = 1;
    m.RegionLoaded = true;
    resetPalettes(*ws);
    return ws;
}

void fillField(Workspace& ws, int field, const std::function<double(int, int, int)>& value) {
    Model& m = ws.model;
    Field3D& a = *m.field3D(field);
    for (int i = m.iBegin; i <= m.iEnd; ++i)
        for (int j = m.jBegin; j <= m.jEnd; ++j)
            for (int k = 1; k <= m.LayerCount(i, j); ++k)
                a(i, j, k) = float(value(i, j, k));
    a.presence() = 0;
}

void openView(FieldView& v, int width, int height) {
    v.setPaintBoxSize(width, height);
    v.InitChild();
}

void openPage(FieldView& v, int width, int height, bool case3D) {
    openView(v, width, height);
    v.PageInit(case3D);
}

void resetPalettes(Workspace& ws) {
    resetDisplaySettings(ws.model, ws.display);
}

// i and j are doubles so tests can probe between cell centres, such as 1.5 on the boundary between
// columns 1 and 2.
QRgb cellPixel(const FieldView& v, double i, double j) {
    return v.GraphicPage.image().pixel(v.CurPage.iPixel(i), v.CurPage.jPixel(j));
}

QRgb qrgbOf(Colour c) {
    // Sets the alpha byte to opaque so the result compares equal to pixels read from the image.
    return toQRgb(c) | 0xff000000u;
}

} // namespace quorlen::test
