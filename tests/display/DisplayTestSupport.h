// Synthetic regions and fields for the drawing tests, a Qt application for fonts and
// images, and progress seams that stop a drawing.
#pragma once

#include "core/Messages.h"
#include "core/Workspace.h"
#include "display/FieldView.h"

#include <QImage>
#include <functional>
#include <memory>

namespace quorlen::test {

// A region of ni x nj cells with layer boundaries 0, 10, 20, ... (nLayers layers) and the
// given depth per cell (0 = land); fields 201..203 hold data (0 until filled), names are
// the default ones, CurField Temperature, CurLayer 1, display settings reset.
std::unique_ptr<Workspace> makeWorkspace(int ni, int nj, int nLayers,
                                         const std::function<double(int i, int j)>& depth);
// Fills every layer of every water cell of a 3D field (201..203).
void fillField(Workspace& ws, int field, const std::function<double(int i, int j, int k)>& value);
// Display settings back to their defaults from the model's values.
void resetPalettes(Workspace& ws);

// A view of the whole region in a paint box of width x height pixels, as a new child
// window has it; openPage also completes its page for a 2D or 3D run.
void openView(FieldView& v, int width, int height);
void openPage(FieldView& v, int width, int height, bool case3D = false);

// Stops after a given number of steps.
class StopAfter final : public Progress {
  public:
    explicit StopAfter(int steps) : left_(steps) {}
    bool step() override {
        ++calls;
        return --left_ > 0;
    }
    void busy(bool) override {}
    int calls = 0;

  private:
    int left_;
};

// The pixel at the centre of cell (i, j) of the view's current page.
QRgb cellPixel(const FieldView& v, double i, double j);
QRgb qrgbOf(Colour c);

} // namespace quorlen::test
