// The analysis commands of the windows: "Calculate", "Set area boundary" and "Save grid for
// current area" in a child window's popup menu, and the main menu's "Supersede field".
#pragma once

class QWidget;

namespace quorlen {

class MainFormLogic;
class TMDIChild;

// Adds the three items to the child's popup ("Save grid for current area" to its File
// submenu) with their enabling on every opening of the menu.
void addAnalysisPopupItems(TMDIChild& child, MainFormLogic& main);

// Child window commands.
void CalculateClick(TMDIChild& child, MainFormLogic& main);
void SetAreaBoundaryClick(TMDIChild& child, MainFormLogic& main);
void SaveGridClick(TMDIChild& child, MainFormLogic& main);

// "Supersede &field": the dialog, modal, a new one each time.
void SupersedeFieldClick(MainFormLogic& main, QWidget* parent);

} // namespace quorlen
