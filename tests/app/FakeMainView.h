// A main window that records what the logic asks of it, and the logic wired to it with
// scripted seams, for tests without widgets.
#pragma once

#include "app/MainFormLogic.h"
#include "app/MainView.h"
#include "display/FieldView.h"
#include "tests/support/TestSupport.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorlen::test {

// Each child has a real drawing, headless, with a paint box of 640 x 480 pixels.
class FakeMainView final : public MainView {
  public:
    FakeMainView(Workspace& ws, Progress& progress) : ws_(ws), progress_(progress) {}
    void closeAllChildren() override {
        closedAll += children.size();
        children.clear();
        drawings.clear();
    }
    int childCount() const override { return int(children.size()); }
    void createChild(const std::string& c) override {
        children.push_back(c);
        drawings.push_back(std::make_unique<FieldView>(ws_, progress_));
        drawings.back()->setPaintBoxSize(640, 480);
        drawings.back()->InitChild();
    }
    void drawDefaultInActiveChild() override { ++defaultDrawings; }
    FieldView* activeDrawing() override {
        return drawings.empty() ? nullptr : drawings.back().get();
    }
    void sizeActiveDrawing(int width, int height) override {
        if (FieldView* v = activeDrawing()) v->setPaintBoxSize(width, height);
    }
    void setCaption(const std::string& c) override { caption = c; }
    std::optional<std::size_t> chooseTimeStep(const std::vector<std::string>& labels) override {
        timeStepLabels = labels;
        return timeStep;
    }
    void menuItemsChanged() override { ++itemRebuilds; }
    void menuStateChanged() override {}
    void setStatusText(int, const std::string&) override {}
    void minimize() override { minimized = true; }

    std::vector<std::string> children; // captions
    std::size_t closedAll = 0;
    int defaultDrawings = 0, itemRebuilds = 0;
    std::string caption;
    bool minimized = false;
    std::vector<std::unique_ptr<FieldView>> drawings;
    std::vector<std::string> timeStepLabels; // offered by the last choice of a time step
    std::optional<std::size_t> timeStep = 0; // the answer to it; nothing cancels

  private:
    Workspace& ws_;
    Progress& progress_;
};

// The main window's logic over scripted seams and a recording view.
struct ScriptedShell {
    Workspace ws;
    ScriptedMessages msg;
    ScriptedFileDialogs dialogs;
    NoProgress progress;
    FakeMainView view{ws, progress};
    MainFormLogic logic{ws, msg, dialogs, progress, view};
};

} // namespace quorlen::test
