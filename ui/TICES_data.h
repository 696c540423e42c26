// The "ICES data" dialog: reads an ICES export or an ODV spreadsheet (converted on a worker
// thread with progress and cancel) or takes an existing station file, and hands back the file and
// the database numbers to register. addIcesDataset() is what the accounts dialog's "Add ICES
// dataset" runs; with DatasetKind::CtdCasts the same dialog reads Sea-Bird CTD casts for "Add
// CTD casts".
#pragma once

#include "core/Messages.h"
#include "stations/CnvImport.h"
#include "stations/IcesImport.h"

#include <QDialog>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace quorlen {

class AccountsLogic;
class Settings;

enum class DatasetKind { Ices, CtdCasts };

class TICES_data : public QDialog {
    Q_OBJECT
  public:
    TICES_data(const Settings& settings, Messages& msg, FileDialogs& dialogs,
               const std::string& workDir, QWidget* parent = nullptr,
               DatasetKind kind = DatasetKind::Ices);
    ~TICES_data() override;

    // What "Read" produced: the station file (empty when nothing was read) and the numbers
    // to register, the chosen one first.
    std::string db_filename;
    std::vector<int> server_id{0};

    // Opens a web page; the system's browser by default, a stand-in in tests.
    std::function<void(const std::string&)> openUrl;

    bool converting() const { return worker_.joinable() && !finished_; }

  public slots:
    void button_readClick();
    void reject() override; // "Close" or the close box; a running conversion is cancelled

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void finish(IcesDataset d, std::string error, std::vector<std::string> notes);
    void stopWorker();
    // The files "Read" converts and the position for casts without one; nullopt when the
    // reading is given up (no file chosen, or a position that is not one).
    struct Choice {
        std::vector<std::string> files;
        std::optional<CastPosition> position;
    };
    std::optional<Choice> choose();

    Messages& msg_;
    FileDialogs& dialogs_;
    std::string workDir_;
    DatasetKind kind_;
    QLineEdit *latitude_ = nullptr, *longitude_ = nullptr; // CTD casts only
    QSpinBox* server_id_spin = nullptr;
    QPushButton *button_read = nullptr, *Button_close = nullptr, *cancel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    std::thread worker_;
    std::atomic<bool> cancelled_{false};
    bool finished_ = true;
};

// Runs the dialog with the proposed number (one more than the largest known) and registers
// what it read in `accounts`: true when a database was added.
bool addIcesDataset(AccountsLogic& accounts, const Settings& settings, Messages& msg,
                    FileDialogs& dialogs, const std::string& workDir, QWidget* parent,
                    DatasetKind kind = DatasetKind::Ices);

} // namespace quorlen
