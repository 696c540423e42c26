// A main window that records what the logic asks of it, and the logic wired to it with
// scripted seams, for tests without widgets.
#pragma once

#include "app/MainFormLogic.h"
#include "app/MainView.h"
#include "tests/support/TestSupport.h"

#include <string>
#include <vector>

namespace quorlen::test {

class FakeMainView final : public MainView {
  public:
    void closeAllChildren() override {
        closedAll += children.size();
        children.clear();
    }
    int childCount() const override { return int(children.size()); }
    void createChild(const std::string& c) override { children.push_back(c); }
    void drawDefaultInActiveChild() override { ++defaultDrawings; }
    void setCaption(const std::string& c) override { caption = c; }
    void menuItemsChanged() override { ++itemRebuilds; }
    void menuStateChanged() override {}
    void setStatusText(int, const std::string&) override {}
    void minimize() override { minimized = true; }

    std::vector<std::string> children; // captions
    std::size_t closedAll = 0;
    int defaultDrawings = 0, itemRebuilds = 0;
    std::string caption;
    bool minimized = false;
};

// The main window's logic over scripted seams and a recording view.
struct ScriptedShell {
    Workspace ws;
    ScriptedMessages msg;
    ScriptedFileDialogs dialogs;
    NoProgress progress;
    FakeMainView view;
    MainFormLogic logic{ws, msg, dialogs, progress, view};
};

} // namespace quorlen::test
