// What the main window's logic asks of the window that shows it: child windows, caption,
// menus and status bar. The Qt main window implements it; tests use a recording fake.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quorlen {

class FieldView;

class MainView {
  public:
    virtual ~MainView() = default;

    // Closes every child window, from the last to the first.
    virtual void closeAllChildren() = 0;
    virtual int childCount() const = 0;
    // Creates a child window with this caption and makes it the active one.
    virtual void createChild(const std::string& caption) = 0;
    // The active child window draws its default drawing ("Draw (default)").
    virtual void drawDefaultInActiveChild() = 0;
    // The drawing of the active child window; null when no child window is open.
    virtual FieldView* activeDrawing() = 0;
    // The active child window at its normal size, with a paint box of width x height pixels.
    virtual void sizeActiveDrawing(int width, int height) = 0;

    // The cross-section window shown (created when absent) at the remembered size, drawn
    // and its picture saved to `file`; false when this view has no such window, and the
    // caller then draws the section off screen.
    virtual bool saveSectionWindow(const std::string& file) {
        (void)file;
        return false;
    }

    // Which of a file's time steps to open (from 0), the steps named by `labels`; nothing
    // when the person cancels. Views that cannot ask take the first.
    virtual std::optional<std::size_t> chooseTimeStep(const std::vector<std::string>& labels) {
        (void)labels;
        return 0;
    }

    virtual void setCaption(const std::string& caption) = 0;
    // The Layers and Fields items were rebuilt: recreate them from the logic.
    virtual void menuItemsChanged() = 0;
    // Enabling or checks changed: refresh them from the logic.
    virtual void menuStateChanged() = 0;
    // Status bar panel 0 (hint), 1 (centre) or 2.
    virtual void setStatusText(int panel, const std::string& text) = 0;
    virtual void minimize() = 0;
};

} // namespace quorlen
