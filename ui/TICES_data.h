// The "ICES data" dialog: reads an ICES export or an ODV spreadsheet (converted on a worker
// thread with progress and cancel) or takes an existing station file, and hands back the file and
// the database numbers to register. addIcesDataset() is what the accounts dialog's "Add ICES
// dataset" runs.
#pragma once

#include "core/Messages.h"
#include "stations/IcesImport.h"

#include <QDialog>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace quorlen {

class AccountsLogic;
class Settings;

class TICES_data : public QDialog {
    Q_OBJECT
  public:
    TICES_data(const Settings& settings, Messages& msg, FileDialogs& dialogs,
               const std::string& workDir, QWidget* parent = nullptr);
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

    Messages& msg_;
    FileDialogs& dialogs_;
    std::string workDir_;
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
                    FileDialogs& dialogs, const std::string& workDir, QWidget* parent);

} // namespace quorlen
