// The main window (TMainForm): menus, status bar and the area that frames the child
// windows. Its behaviour lives in MainFormLogic; this class shows it and binds the menu
// items to it. Subsystems built later plug their commands in through the set...Action
// functions; until then their items stay disabled.
#pragma once

#include "app/MainFormLogic.h"
#include "app/MainView.h"

#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <functional>
#include <memory>

namespace quorlen {

class TMDIChild;

class MainWindow : public QMainWindow, public MainView {
    Q_OBJECT
  public:
    MainWindow(Workspace& ws, Messages& msg, FileDialogs& dialogs, Progress& progress,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    MainFormLogic& logic() { return *logic_; }
    QMdiArea* mdiArea() const { return mdi_; }
    TMDIChild* activeChild() const;
    QList<TMDIChild*> children() const;
    QLabel* statusPanel(int panel) const { return panels_[panel]; }

    // Commands of later subsystems; an item without its command stays disabled.
    void setBatchDrawingAction(std::function<void()> a);
    void setSupersedeAction(std::function<void()> a);
    void setOptionsAction(std::function<void()> a);
    void setDatabasesAction(std::function<void()> a);
    // Called for every new child window, so the drawing subsystem can fit it out.
    void setChildFactory(std::function<TMDIChild*()> f) { childFactory_ = std::move(f); }

    // MainView
    void closeAllChildren() override;
    int childCount() const override;
    void createChild(const std::string& caption) override;
    void drawDefaultInActiveChild() override;
    FieldView* activeDrawing() override;
    void sizeActiveDrawing(int width, int height) override;
    bool saveSectionWindow(const std::string& file) override;
    void setCaption(const std::string& caption) override;
    std::optional<std::size_t> chooseTimeStep(const std::vector<std::string>& labels) override;
    void menuItemsChanged() override;
    void menuStateChanged() override;
    void setStatusText(int panel, const std::string& text) override;
    void minimize() override;
    // Empties the panels of the position and value under the pointer.
    void clearReadout();

    // Every child window that shows a drawing draws it again, with the display settings of now.
    void redrawPictures();

    // Cascading, side-by-side tiling and the row of minimized windows of the Window menu.
    void cascade();
    void tileVertically();
    void arrangeIcons();

  protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void buildMenus();
    void fileMenuAboutToShow();
    void windowMenuAboutToShow();
    void stop();

    std::unique_ptr<MainFormLogic> logic_;
    QMdiArea* mdi_;
    QLabel* panels_[3];

    QMenu *fileMenu_, *layersMenu_, *fieldsMenu_, *windowMenu_, *helpMenu_;
    QAction *openAct_, *saveAct_, *orvaneAct_, *netCdfAct_, *workDirAct_, *batchAct_, *deriveAct_,
        *supersedeAct_, *importGriddedAct_, *changeAreaAct_, *defaultAreaAct_, *exitAct_;
    QAction *optionsAct_, *databasesAct_, *stopAct_;
    std::function<void()> batchDrawing_, supersede_, options_, databases_;
    std::function<TMDIChild*()> childFactory_;
    QList<QAction*> sectionItems_; // the Window menu's entry of the cross-section window
};

} // namespace quorlen
