// A main window that records what the logic asks of it, for tests without widgets.
#pragma once

#include "app/MainView.h"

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

} // namespace quorlen::test
