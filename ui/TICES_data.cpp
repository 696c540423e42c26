// The ICES dataset dialog: choosing the file (an ICES export, an ODV spreadsheet or a station
// file) and number, the conversion on a worker thread with a progress bar and cancel, and the
// registration run by "Add ICES dataset".
#include "ui/TICES_data.h"

#include "core/Settings.h"
#include "stations/OdvImport.h"
#include "stations/Servers.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <filesystem>

namespace quorlen {

namespace {

const char* const Note = "Downloaded dataset\n"
                         "   Bottle and Low Resolution CTD data or\n"
                         "   Conductivity -Temperature - Depth (Pressure)...\n"
                         "from the Ocean hydrochemistry theme will be converted into \n"
                         "SQLite database and added to the list of searchable databases. \n"
                         "Please make sure that the Database ID is unique among \n"
                         "remotely accessed databases and locally stored databases as well.";

} // namespace

TICES_data::TICES_data(const Settings& settings, Messages& msg, FileDialogs& dialogs,
                       const std::string& workDir, QWidget* parent)
    : QDialog(parent), msg_(msg), dialogs_(dialogs), workDir_(workDir) {
    setObjectName("TICES_data");
    setWindowTitle("ICES data");
    openUrl = [](const std::string& url) {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    };

    auto* title = new QLabel("ICES Data Portals : Oceanography");
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    const QString address = QString::fromStdString(icesPortalPage(settings));
    auto* link = new QLabel(QString("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()));
    link->setObjectName("linkLabel");
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(link, &QLabel::linkActivated, this,
            [this](const QString& url) { openUrl(url.toStdString()); });

    auto* note = new QPlainTextEdit(Note);
    note->setObjectName("note");
    note->setReadOnly(true);
    note->setMinimumWidth(note->fontMetrics().horizontalAdvance(
                              "remotely accessed databases and locally stored databases as well.") +
                          40);

    server_id_spin = new QSpinBox;
    server_id_spin->setObjectName("server_id_spin");
    server_id_spin->setToolTip("Provide database ID which is different from the server_id "
                               "values in the database list");
    // The number changes only by its arrows (and the arrow keys), never by typing.
    if (auto* edit = server_id_spin->findChild<QLineEdit*>()) edit->setReadOnly(true);

    button_read = new QPushButton("Read");
    button_read->setObjectName("button_read");
    Button_close = new QPushButton("Close");
    Button_close->setObjectName("Button_close");
    cancel_ = new QPushButton("Cancel");
    cancel_->setObjectName("cancel");
    cancel_->hide();
    progress_ = new QProgressBar;
    progress_->setRange(0, 100);
    progress_->hide();
    status_ = new QLabel;
    status_->setObjectName("status");
    status_->setWordWrap(true);
    // The note speaks of ICES only; ODV spreadsheets are read the same way.
    status_->setText("ICES exports and ODV generic spreadsheets (.txt) are converted; a .sqlite "
                     "station file is added as it is.");

    auto* g = new QGridLayout(this);
    g->addWidget(title, 0, 0, 1, 4);
    g->addWidget(link, 1, 0, 1, 4);
    g->addWidget(note, 2, 0, 1, 4);
    g->addWidget(new QLabel("Database ID"), 3, 0);
    g->addWidget(server_id_spin, 3, 1);
    g->addWidget(progress_, 4, 0, 1, 4);
    g->addWidget(status_, 5, 0, 1, 4);
    g->addWidget(button_read, 6, 1);
    g->addWidget(cancel_, 6, 2);
    g->addWidget(Button_close, 6, 3);

    connect(button_read, &QPushButton::clicked, this, &TICES_data::button_readClick);
    connect(Button_close, &QPushButton::clicked, this, &TICES_data::reject);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
}

TICES_data::~TICES_data() {
    stopWorker();
}

void TICES_data::showEvent(QShowEvent* e) {
    server_id_spin->setRange(server_id.at(0), std::max(server_id.at(0), 1000));
    server_id_spin->setValue(server_id.at(0));
    QDialog::showEvent(e);
}

void TICES_data::button_readClick() {
    if (converting()) return;
    auto path = dialogs_.openFile("Read ICES data",
                                  "ICES data|*.txt;*.sqlite|ODV spreadsheets|*.txt|All files|*.*",
                                  workDir_);
    if (!path) return;
    stopWorker();
    const int id = server_id_spin->value();
    server_id = {id};
    db_filename.clear();
    button_read->hide();
    Button_close->hide();
    cancel_->show();
    progress_->setValue(0);
    progress_->show();
    status_->setText(QString::fromStdString("Reading " + *path));
    cancelled_ = false;
    finished_ = false;
    // The conversion of a large export takes a while: the window stays responsive and can
    // cancel it. Results come back as queued calls on the window's thread.
    worker_ = std::thread([this, file = *path, id] {
        IcesDataset d;
        std::string error;
        std::vector<std::string> notes;
        const IcesProgress progress = [this](std::uint64_t done, std::uint64_t total) {
            const int percent = total ? int(done * 100 / total) : 0;
            QMetaObject::invokeMethod(
                this, [this, percent] { progress_->setValue(percent); }, Qt::QueuedConnection);
            return !cancelled_.load();
        };
        try {
            // ODV spreadsheets are told from ICES exports by their content: both are ".txt".
            d = isOdvSpreadsheet(file) ? readOdvDataset(file, id, notes, progress)
                                       : readIcesDataset(file, id, progress);
        } catch (const std::exception& e) {
            error = e.what();
        }
        QMetaObject::invokeMethod(
            this, [this, d = std::move(d), error, notes] { finish(d, error, notes); },
            Qt::QueuedConnection);
    });
}

void TICES_data::finish(IcesDataset d, std::string error, std::vector<std::string> notes) {
    if (worker_.joinable()) worker_.join();
    finished_ = true;
    progress_->hide();
    cancel_->hide();
    Button_close->show();
    if (cancelled_ || !error.empty()) {
        // Nothing is registered; another file (or the same one, mended) can be read.
        button_read->show();
        status_->setText(cancelled_ ? "The conversion was cancelled" : "");
        if (!cancelled_) msg_.error(error);
        return;
    }
    db_filename = d.db_filename;
    server_id = d.server_id;
    std::string status =
        d.rows > 0
            ? std::to_string(d.rows) + " samples converted into " + d.db_filename
            : d.db_filename + " holds " + std::to_string(d.server_id.size() - 1) + " database(s)";
    for (const std::string& n : notes) // the columns of a spreadsheet that were not read
        status += "\n" + n;
    status_->setText(QString::fromStdString(status));
    Button_close->setFocus();
}

void TICES_data::stopWorker() {
    if (!worker_.joinable()) return;
    cancelled_ = true;
    worker_.join();
}

void TICES_data::reject() {
    if (converting()) {
        stopWorker();
        db_filename.clear();
    }
    QDialog::reject();
}

bool addIcesDataset(AccountsLogic& accounts, const Settings& settings, Messages& msg,
                    FileDialogs& dialogs, const std::string& workDir, QWidget* parent) {
    TICES_data dlg(settings, msg, dialogs, workDir, parent);
    dlg.db_filename.clear();
    dlg.server_id = {accounts.proposedDatabaseNumber()};
    dlg.exec();
    return registerIcesDataset(accounts, {dlg.db_filename, dlg.server_id, 0}) > 0;
}

} // namespace quorlen
