// The "Accounts" dialog and its "Password Dialog": the list of databases with check marks,
// the parameter editor of the selected one, the portal's connection options and the
// criteria of duplicate removal. AccountsLogic holds every rule; this binds controls to it.
#pragma once

#include "core/Workspace.h"
#include "stations/Servers.h"
#include "ui/TICES_data.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <functional>

namespace quorlen {

class TPasswordDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TPasswordDlg(QWidget* parent = nullptr);
    QLineEdit* edPassword;
};

class TAccountsDlg : public QDialog {
    Q_OBJECT
  public:
    TAccountsDlg(AccountsLogic& logic, Workspace& ws, Messages& msg, QWidget* parent = nullptr);

    // How the dialog asks the portal for its database list ("Reload"), and how it asks for a
    // password and a colour; tests replace them.
    PortalFetch fetch;
    std::function<std::optional<std::string>()> askPassword;
    std::function<std::optional<TColor>(TColor)> askColour;

    QListWidget* listOfServers;
    QTableWidget* serverParams;
    QLabel* labelModifiedListOfServers;
    QLineEdit* editDataPortal;
    QCheckBox* chkRemoveDuplicates;
    QSpinBox* editDiffCoordinates;
    QSpinBox* editDiffTime;
    QCheckBox* useProxy;
    QLineEdit* proxyAddress;
    QLineEdit* proxyPort;
    QCheckBox* setTimeout;
    QLineEdit* connectTimeout;
    QLineEdit* readTimeout;
    QPushButton* btReload;
    QPushButton* btSaveAsDefault;
    QPushButton* Button_add_ICES;
    QPushButton* Button_add_CTD; // "Add CTD casts"

    // Controls from the logic, and the options back into it.
    void loadControls();
    void storeOptions();
    void setServerParams();
    void getServerParams();
    void downloadServersParameters();
    void btSaveAsDefaultClick();
    // "Add ICES dataset": runs the ICES dialog and lists the databases it registered.
    void Button_add_ICESClick();
    // "Add ICES dataset" or "Add CTD casts": the dialog of that kind, then the list.
    void addDataset(DatasetKind kind);
    // The file dialogs "Add ICES dataset" asks with; the toolkit's when null.
    FileDialogs* fileDialogs = nullptr;
    // The ellipsis of the parameter editor's row (colour or password).
    void ellipsisClick(int row);

  protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

  private:
    void fillList();
    AccountsLogic& logic_;
    Workspace& ws_;
    Messages& msg_;
    bool filling_ = false;
};

} // namespace quorlen
