// The ICES dataset dialog: choosing the file (an ICES export, an ODV spreadsheet or a station
// file) and number, the conversion on a worker thread with a progress bar and cancel, and the
// registration run by "Add ICES dataset" (and, for Sea-Bird casts, "Add CTD casts").
#include "ui/TICES_data.h"

#include "core/Format.h"
#include "core/Settings.h"
#include "stations/ArgoImport.h"
#include "stations/OdvImport.h"
#include "stations/Servers.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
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

// Shown for the Ices kind; CastNote replaces it for CTD casts.
const char* const Note = "Downloaded dataset\n"
                         "   Bottle and Low Resolution CTD data or\n"
                         "   Conductivity -Temperature - Depth (Pressure)...\n"
                         "from the Ocean hydrochemistry theme will be converted into \n"
                         "SQLite database and added to the list of searchable databases. \n"
                         "Please make sure that the Database ID is unique among \n"
                         "remotely accessed databases and locally stored databases as well.";

const char* const CastNote = "Sea-Bird CTD casts (.cnv, one cast per file) and Argo\n"
                             "profile files (.nc), several at once, will be converted into\n"
                             "one SQLite database named after the first file and added to\n"
                             "the list of searchable databases. Raw casts are reduced to\n"
                             "their downcast in 1 m bins. Casts whose header has no position\n"
                             "take the position below.\n"
                             "Please make sure that the Database ID is unique among \n"
                             "remotely accessed databases and locally stored databases as well.";

} // namespace

// The kind decides the title, the note, whether the portal link is visible and whether the
// latitude and longitude edits exist. Those edits are created only for CtdCasts, and choose reads
// them only on that path. openUrl is a replaceable member; by default it hands the link to the
// desktop's browser.
TICES_data::TICES_data(const Settings& settings, Messages& msg, FileDialogs& dialogs,
                       const std::string& workDir, QWidget* parent, DatasetKind kind)
    : QDialog(parent), msg_(msg), dialogs_(dialogs), workDir_(workDir), kind_(kind) {
    const bool casts = kind == DatasetKind::CtdCasts;
    setObjectName("TICES_data");
    setWindowTitle(casts ? "CTD casts" : "ICES data");
    openUrl = [](const std::string& url) {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    };

    auto* title =
        new QLabel(casts ? "CTD casts and Argo profiles" : "ICES Data Portals : Oceanography");
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    const QString address = QString::fromStdString(icesPortalPage(settings));
    // The escaped address fills both the href and the visible text (%1 twice), so the link opens
    // exactly what it shows.
    auto* link = new QLabel(QString("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()));
    link->setObjectName("linkLabel");
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(link, &QLabel::linkActivated, this,
            [this](const QString& url) { openUrl(url.toStdString()); });

    link->setVisible(!casts);
    auto* note = new QPlainTextEdit(casts ? CastNote : Note);
    note->setObjectName("note");
    note->setReadOnly(true);
    // Sized to the note's longest line plus 40 pixels, so that line is not wrapped.
    note->setMinimumWidth(note->fontMetrics().horizontalAdvance(
                              "remotely accessed databases and locally stored databases as well.") +
                          40);

    server_id_spin = new QSpinBox;
    server_id_spin->setObjectName("server_id_spin");
    server_id_spin->setToolTip("Provide database ID which is different from the server_id "
                               "values in the database list");
    // The number changes only by its arrows (and the arrow keys), never by typing.
    if (auto* edit = server_id_spin->findChild<QLineEdit*>()) edit->setReadOnly(true);

    // Cancel and the progress bar stay hidden until a conversion starts; button_readClick swaps
    // them in for Read and Close.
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
    status_->setText(casts ? "Sea-Bird .cnv casts and Argo .nc profiles are converted."
                           : "ICES exports and ODV generic spreadsheets (.txt) are converted; a "
                             ".sqlite station file is added as it is.");

    auto* g = new QGridLayout(this);
    g->addWidget(title, 0, 0, 1, 4);
    g->addWidget(link, 1, 0, 1, 4);
    g->addWidget(note, 2, 0, 1, 4);
    g->addWidget(new QLabel("Database ID"), 3, 0);
    g->addWidget(server_id_spin, 3, 1);
    if (casts) {
        latitude_ = new QLineEdit;
        latitude_->setObjectName("latitude");
        longitude_ = new QLineEdit;
        longitude_->setObjectName("longitude");
        for (QLineEdit* e : {latitude_, longitude_})
            e->setToolTip("Decimal degrees (south and west negative) for the casts whose "
                          "header has no position; empty when every cast has one");
        auto* place = new QHBoxLayout;
        place->addWidget(new QLabel("Latitude"));
        place->addWidget(latitude_);
        place->addWidget(new QLabel("Longitude"));
        place->addWidget(longitude_);
        g->addLayout(place, 3, 2, 1, 2);
    }
    g->addWidget(progress_, 4, 0, 1, 4);
    g->addWidget(status_, 5, 0, 1, 4);
    g->addWidget(button_read, 6, 1);
    g->addWidget(cancel_, 6, 2);
    g->addWidget(Button_close, 6, 3);

    connect(button_read, &QPushButton::clicked, this, &TICES_data::button_readClick);
    connect(Button_close, &QPushButton::clicked, this, &TICES_data::reject);
    // Cancel only raises the flag. The worker sees it when its progress callback returns false, so
    // stopping waits for the reader's next progress call.
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
}

TICES_data::~TICES_data() {
    stopWorker();
}

// The range is set when the dialog is shown, from the caller's server_id[0], so the first entry
// must be present by then. For example, a proposed 7 gives the range 7 to 1000 starting at 7. A
// proposed 1200 gives the range 1200 to 1200, so the number cannot change.
void TICES_data::showEvent(QShowEvent* e) {
    server_id_spin->setRange(server_id.at(0), std::max(server_id.at(0), 1000));
    server_id_spin->setValue(server_id.at(0));
    QDialog::showEvent(e);
}

// For the Ices kind this is one file and no position. For casts, the position is checked before
// the file dialog opens. Both edits empty means no position. If either is filled, both must parse
// and lie in range; for example, 45.5 with -200 shows the error and no file dialog appears.
std::optional<TICES_data::Choice> TICES_data::choose() {
    if (kind_ == DatasetKind::Ices) {
        auto path = dialogs_.openFile(
            "Read ICES data", "ICES data|*.txt;*.sqlite|ODV spreadsheets|*.txt|All files|*.*",
            workDir_);
        if (!path) return std::nullopt;
        return Choice{{*path}, std::nullopt};
    }
    Choice c;
    const std::string lat = latitude_->text().trimmed().toStdString(),
                      lon = longitude_->text().trimmed().toStdString();
    if (!lat.empty() || !lon.empty()) {
        const auto la = parseReal(lat), lo = parseReal(lon);
        if (!la || !lo || *la < -90 || *la > 90 || *lo < -180 || *lo > 180) {
            msg_.error("The position \"" + lat + "\" \"" + lon +
                       "\" is not a latitude (-90 to 90) and a longitude (-180 to 180) in "
                       "decimal degrees");
            return std::nullopt;
        }
        c.position = CastPosition{*la, *lo};
    }
    c.files = dialogs_.openFiles("Read CTD casts",
                                 "Sea-Bird casts|*.cnv|Argo profiles|*.nc|All files|*.*", workDir_);
    // Closing the file dialog without picking a file ends the read here, before anything on the
    // form changes.
    if (c.files.empty()) return std::nullopt;
    return c;
}

// Runs the chosen conversion on a worker thread; a second click while one runs is ignored.
void TICES_data::button_readClick() {
    if (converting()) return;
    const auto choice = choose();
    if (!choice) return;
    // Any thread still joinable is joined first, because assigning to a joinable std::thread calls
    // std::terminate.
    stopWorker();
    const int id = server_id_spin->value();
    // The chosen number replaces the list, and db_filename is cleared, so a failed or cancelled
    // read leaves nothing for addIcesDataset to register.
    server_id = {id};
    db_filename.clear();
    button_read->hide();
    Button_close->hide();
    cancel_->show();
    progress_->setValue(0);
    progress_->show();
    status_->setText(QString::fromStdString("Reading " + choice->files.front()));
    // Both flags are reset before the thread starts, so it never sees a cancel left over from an
    // earlier read.
    cancelled_ = false;
    finished_ = false;
    // The conversion of a large export takes a while: the window stays responsive and can
    // cancel it. Results come back as queued calls on the window's thread.
    worker_ = std::thread([this, c = *choice, id, kind = kind_] {
        IcesDataset d;
        std::string error;
        std::vector<std::string> notes;
        const IcesProgress progress = [this](std::uint64_t done, std::uint64_t total) {
            // For example, 250 of 1000 bytes done gives 25. A total of 0 gives 0 instead of
            // dividing by zero. The bar is set through a queued call because widgets may be
            // touched only on the dialog's thread.
            const int percent = total ? int(done * 100 / total) : 0;
            QMetaObject::invokeMethod(
                this, [this, percent] { progress_->setValue(percent); }, Qt::QueuedConnection);
            return !cancelled_.load();
        };
        // An exception from any reader becomes the error text, and the dataset stays
        // default-built.
        try {
            const std::string& file = c.files.front();
            // ODV spreadsheets are told from ICES exports by their content: both are ".txt".
            if (kind == DatasetKind::CtdCasts)
                d = readProfileDataset(c.files, id, c.position, notes, progress);
            else if (isOdvSpreadsheet(file))
                d = readOdvDataset(file, id, notes, progress);
            else
                d = readIcesDataset(file, id, progress);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // The dataset is moved into the queued call, so finish runs on the dialog's thread once
        // the event loop reaches it.
        QMetaObject::invokeMethod(
            this, [this, d = std::move(d), error, notes] { finish(d, error, notes); },
            Qt::QueuedConnection);
    });
}

// The worker has posted this as its last step, so the join returns once the thread ends.
void TICES_data::finish(IcesDataset d, std::string error, std::vector<std::string> notes) {
    if (worker_.joinable()) worker_.join();
    finished_ = true;
    progress_->hide();
    cancel_->hide();
    Button_close->show();
    // A cancel wins over an error: a cancelled conversion only shows the cancel text, and an error
    // is shown through msg_ with the status line left empty.
    if (cancelled_ || !error.empty()) {
        // Nothing is registered; another file (or the same one, mended) can be read.
        button_read->show();
        status_->setText(cancelled_ ? "The conversion was cancelled" : "");
        if (!cancelled_) msg_.error(error);
        return;
    }
    // Taking the file name and numbers from the dataset is what lets addIcesDataset register it
    // after the dialog closes.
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

// Setting the flag before joining lets a reader that is still running stop at its next progress
// call instead of running to its end.
void TICES_data::stopWorker() {
    if (!worker_.joinable()) return;
    cancelled_ = true;
    worker_.join();
}

// Escape and the window's close button still reach here while Close is hidden. A running
// conversion is stopped and its file name dropped, so nothing is registered.
void TICES_data::reject() {
    if (converting()) {
        stopWorker();
        db_filename.clear();
    }
    QDialog::reject();
}

// The dialog's result is ignored: registration uses whatever file name and numbers the dialog
// holds when it closes. It returns true only when registerIcesDataset returns a positive count.
bool addIcesDataset(AccountsLogic& accounts, const Settings& settings, Messages& msg,
                    FileDialogs& dialogs, const std::string& workDir, QWidget* parent,
                    DatasetKind kind) {
    TICES_data dlg(settings, msg, dialogs, workDir, parent, kind);
    dlg.db_filename.clear();
    // The proposed number seeds server_id, which showEvent turns into the spin box's minimum and
    // starting value.
    dlg.server_id = {accounts.proposedDatabaseNumber()};
    dlg.exec();
    return registerIcesDataset(accounts, {dlg.db_filename, dlg.server_id, 0}) > 0;
}

} // namespace quorlen
