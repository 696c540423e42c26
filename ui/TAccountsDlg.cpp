// "Accounts" and "Password Dialog" widgets.
#include "ui/TAccountsDlg.h"

#include "stations/HttpClient.h"
#include "ui/QtFileDialogs.h"
#include "ui/TICES_data.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorlen {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// TColor keeps red in the lowest byte, green in the next and blue in the third; bits above these
// are ignored. For example, 0x00FF00 gives green 255.
QColor qcolour(TColor c) {
    return QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255);
}

} // namespace

// The caller reads edPassword after exec() returns Accepted.
TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Password Dialog"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Enter password:")));
    edPassword = new QLineEdit;
    edPassword->setEchoMode(QLineEdit::Password);
    l->addWidget(edPassword);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    l->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Builds every widget, wires the signals, installs the fetch, askPassword and askColour hooks, and
// only then calls loadControls. By that point the filling_ guards and the hooks are in place for
// the signals that filling sends.
TAccountsDlg::TAccountsDlg(AccountsLogic& logic, Workspace& ws, Messages& msg, QWidget* parent)
    : QDialog(parent), logic_(logic), ws_(ws), msg_(msg) {
    setObjectName(QStringLiteral("AccountsDlg"));
    setWindowTitle(QStringLiteral("Accounts"));
    auto* top = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    listOfServers = new QListWidget;
    listOfServers->setObjectName(QStringLiteral("listOfServers"));
    lists->addWidget(listOfServers, 3);
    serverParams = new QTableWidget(0, 2);
    serverParams->setObjectName(QStringLiteral("serverParams"));
    serverParams->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value")});
    serverParams->verticalHeader()->hide();
    serverParams->horizontalHeader()->setStretchLastSection(true);
    lists->addWidget(serverParams, 2);
    // Room for the four rows of a database, whatever the dialog's first size.
    serverParams->setMinimumHeight(serverParams->horizontalHeader()->sizeHint().height() +
                                   4 * serverParams->verticalHeader()->defaultSectionSize() +
                                   serverParams->horizontalScrollBar()->sizeHint().height() +
                                   2 * serverParams->frameWidth());
    top->addLayout(lists);
    labelModifiedListOfServers = new QLabel(QStringLiteral(" "));
    labelModifiedListOfServers->setObjectName(QStringLiteral("labelModifiedListOfServers"));
    labelModifiedListOfServers->setWordWrap(true);
    labelModifiedListOfServers->setStyleSheet(QStringLiteral("color: red"));
    top->addWidget(labelModifiedListOfServers);

    auto* form = new QFormLayout;
    editDataPortal = new QLineEdit;
    form->addRow(QStringLiteral("Data portal:"), editDataPortal);
    top->addLayout(form);
    chkRemoveDuplicates = new QCheckBox(QStringLiteral("Remove duplicates"));
    top->addWidget(chkRemoveDuplicates);
    auto* criteria =
        new QGroupBox(QStringLiteral("Criteria of station's similarity: Maximal differences"));
    auto* cf = new QFormLayout(criteria);
    editDiffCoordinates = new QSpinBox;
    editDiffCoordinates->setRange(0, 9999);
    editDiffTime = new QSpinBox;
    editDiffTime->setRange(0, 100);
    cf->addRow(QStringLiteral("Coordinates [']"), editDiffCoordinates);
    cf->addRow(QStringLiteral("Time of observation [min]"), editDiffTime);
    top->addWidget(criteria);
    // Each validator is parented to its edit and is deleted with it. "[0-9]*" also accepts empty
    // text.
    auto digits = [] {
        auto* e = new QLineEdit;
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        return e;
    };
    auto* timeouts = new QGroupBox(QStringLiteral("Connect and read timeout"));
    auto* tf = new QFormLayout(timeouts);
    setTimeout = new QCheckBox(QStringLiteral("Set timeout"));
    connectTimeout = digits();
    readTimeout = digits();
    tf->addRow(setTimeout);
    tf->addRow(QStringLiteral("Connect timeout [s]"), connectTimeout);
    tf->addRow(QStringLiteral("Read timeout [s]"), readTimeout);
    top->addWidget(timeouts);
    auto* proxy = new QGroupBox(QStringLiteral("Proxy configuration"));
    auto* pf = new QFormLayout(proxy);
    useProxy = new QCheckBox(QStringLiteral("Use proxy"));
    proxyAddress = new QLineEdit;
    proxyPort = digits();
    pf->addRow(useProxy);
    pf->addRow(QStringLiteral("HTTP Proxy:"), proxyAddress);
    pf->addRow(QStringLiteral("Port:"), proxyPort);
    top->addWidget(proxy);

    auto* buttons = new QHBoxLayout;
    btReload = new QPushButton(QStringLiteral("Reload"));
    btSaveAsDefault = new QPushButton(QStringLiteral("Save as default"));
    Button_add_ICES = new QPushButton(QStringLiteral("Add ICES dataset"));
    Button_add_ICES->setToolTip(QStringLiteral("Convert an ICES export or an ODV spreadsheet "
                                               "into a station file, or add a station file"));
    Button_add_CTD = new QPushButton(QStringLiteral("Add CTD casts"));
    Button_add_CTD->setObjectName("Button_add_CTD");
    Button_add_CTD->setToolTip(
        QStringLiteral("Convert Sea-Bird CTD casts (.cnv) into a station file"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setDefault(true);
    for (QPushButton* b : {btReload, btSaveAsDefault, Button_add_ICES, Button_add_CTD, close})
        buttons->addWidget(b);
    top->addLayout(buttons);

    connect(btReload, &QPushButton::clicked, this, &TAccountsDlg::downloadServersParameters);
    connect(btSaveAsDefault, &QPushButton::clicked, this, &TAccountsDlg::btSaveAsDefaultClick);
    connect(Button_add_ICES, &QPushButton::clicked, this,
            [this] { addDataset(DatasetKind::Ices); });
    connect(Button_add_CTD, &QPushButton::clicked, this,
            [this] { addDataset(DatasetKind::CtdCasts); });
    // Closing goes through done(), which stores the options.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Filling the list sends currentRowChanged. The guard keeps that from overwriting
    // logic_.itemIndex and from rebuilding the table partway through a fill.
    connect(listOfServers, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_) return;
        logic_.itemIndex = row;
        setServerParams();
    });
    // setCheckState during a fill also sends itemChanged. The guard keeps those calls from being
    // reported back to the logic as user changes.
    connect(listOfServers, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
        if (filling_) return;
        logic_.setItemChecked(std::size_t(listOfServers->row(it)), it->checkState() == Qt::Checked);
    });
    // Any edited cell writes the whole table back to the logic.
    connect(serverParams, &QTableWidget::cellChanged, this, [this](int, int) {
        if (!filling_) getServerParams();
    });

    // "Reload" asks for the list without the User-Agent of the station requests.
    fetch = [this](const std::string& url) {
        // A new client is built for each request from logic_.options. Its callers therefore run
        // storeOptions first.
        HttpClient client(httpOptionsFrom(logic_.options));
        return client.get(url);
    };
    // Cancel gives nullopt. Accepting an empty field gives "", which ellipsisClick discards.
    askPassword = [this]() -> std::optional<std::string> {
        TPasswordDlg d(this);
        if (d.exec() != QDialog::Accepted) return std::nullopt;
        return d.edPassword->text().toStdString();
    };
    // QColorDialog returns an invalid colour on cancel, which becomes nullopt.
    askColour = [this](TColor c) -> std::optional<TColor> {
        QColor chosen = QColorDialog::getColor(qcolour(c), this);
        if (!chosen.isValid()) return std::nullopt;
        return rgbColor(chosen.red(), chosen.green(), chosen.blue());
    };
    loadControls();
}

// Rebuilds the list from the logic, with each item's id kept in UserRole and a user checkbox. The
// current row is restored only when itemIndex lies within the new list.
void TAccountsDlg::fillList() {
    filling_ = true;
    listOfServers->clear();
    for (const ServerItem& it : logic_.listOfServers) {
        auto* item = new QListWidgetItem(q(it.name), listOfServers);
        item->setData(Qt::UserRole, it.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(it.checked ? Qt::Checked : Qt::Unchecked);
    }
    if (logic_.itemIndex >= 0 && logic_.itemIndex < listOfServers->count())
        listOfServers->setCurrentRow(logic_.itemIndex);
    // An empty note is shown as a single space rather than as empty text.
    labelModifiedListOfServers->setText(
        q(logic_.labelModifiedListOfServers.empty() ? " " : logic_.labelModifiedListOfServers));
    filling_ = false;
}

// Copies the options into the widgets, then fills the list.
void TAccountsDlg::loadControls() {
    const PortalOptions& o = logic_.options;
    editDataPortal->setText(q(o.dataPortal));
    chkRemoveDuplicates->setChecked(o.checkRemoveDuplicates);
    editDiffCoordinates->setValue(o.diffCoordinates);
    editDiffTime->setValue(o.diffTime);
    useProxy->setChecked(o.useProxy);
    proxyAddress->setText(q(o.proxyAddress));
    proxyPort->setText(q(o.proxyPort));
    setTimeout->setChecked(o.setTimeout);
    connectTimeout->setText(q(o.connectTimeout));
    readTimeout->setText(q(o.readTimeout));
    fillList();
}

// The reverse of loadControls. The port and both timeouts are stored as typed text, which may be
// empty.
void TAccountsDlg::storeOptions() {
    PortalOptions& o = logic_.options;
    o.dataPortal = editDataPortal->text().toStdString();
    o.checkRemoveDuplicates = chkRemoveDuplicates->isChecked();
    o.diffCoordinates = editDiffCoordinates->value();
    o.diffTime = editDiffTime->value();
    o.useProxy = useProxy->isChecked();
    o.proxyAddress = proxyAddress->text().toStdString();
    o.proxyPort = proxyPort->text().toStdString();
    o.setTimeout = setTimeout->isChecked();
    o.connectTimeout = connectTimeout->text().toStdString();
    o.readTimeout = readTimeout->text().toStdString();
}

// Rebuilds the table from the logic's rows under the filling_ guard, so cellChanged does not write
// the rows back while they are being built. The real value of each row is kept in UserRole.
void TAccountsDlg::setServerParams() {
    filling_ = true;
    std::vector<ServerParamRow> rows = logic_.setServerParams();
    serverParams->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const ServerParamRow& row = rows[std::size_t(r)];
        auto* key = new QTableWidgetItem(q(row.key));
        key->setFlags(Qt::ItemIsEnabled);
        serverParams->setItem(r, 0, key);
        auto* value = new QTableWidgetItem(q(row.value));
        value->setData(Qt::UserRole, q(row.value));
        // Only the username value can be edited in place. Colour and password change through their
        // "..." button.
        const bool readOnly = row.key != "username";
        if (readOnly) value->setFlags(Qt::ItemIsEnabled);
        if (row.key == "color") value->setBackground(qcolour(HexToTColor(row.value)));
        if (row.key == "password") value->setText(QStringLiteral("*****"));
        serverParams->setItem(r, 1, value);
        // The view only schedules the old button's deletion, which a modal dialog's own
        // event loop never carries out: hidden at once, it cannot linger over the table.
        if (QWidget* old = serverParams->cellWidget(r, 1)) old->hide();
        // Each row's old cell widget is removed first, so a row that no longer holds a colour or
        // password loses its button.
        serverParams->removeCellWidget(r, 1);
        if (row.key == "color" || row.key == "password") {
            auto* dots = new QToolButton;
            dots->setText(QStringLiteral("..."));
            dots->setObjectName(q(row.key) + QStringLiteral("Ellipsis"));
            auto* holder = new QWidget;
            auto* h = new QHBoxLayout(holder);
            h->setContentsMargins(0, 0, 0, 0);
            h->addStretch();
            h->addWidget(dots);
            serverParams->setCellWidget(r, 1, holder);
            // Every rebuild replaces the buttons, so the captured row r stays the row of its key.
            connect(dots, &QToolButton::clicked, this, [this, r] { ellipsisClick(r); });
        }
    }
    filling_ = false;
}

// Expects both cells of each row to exist, as setServerParams creates them. Username is read from
// the cell text and every other key from UserRole.
void TAccountsDlg::getServerParams() {
    std::vector<ServerParamRow> rows;
    for (int r = 0; r < serverParams->rowCount(); ++r) {
        std::string key = serverParams->item(r, 0)->text().toStdString();
        QTableWidgetItem* v = serverParams->item(r, 1);
        // The password cell shows stars; its text is kept aside.
        std::string value = key == "username" ? v->text().toStdString()
                                              : v->data(Qt::UserRole).toString().toStdString();
        rows.push_back({key, value});
    }
    logic_.getServerParams(rows);
}

// A cancelled or empty password and a cancelled colour change nothing. The colour dialog starts
// from the stored hex value, not from the shown text.
void TAccountsDlg::ellipsisClick(int row) {
    QTableWidgetItem* v = serverParams->item(row, 1);
    const std::string key = serverParams->item(row, 0)->text().toStdString();
    std::optional<std::string> value;
    if (key == "password") {
        auto p = askPassword();
        if (p && !p->empty()) value = *p;
    } else if (auto c = askColour(HexToTColor(v->data(Qt::UserRole).toString().toStdString()))) {
        value = TColorToHex(*c);
    }
    if (!value) return;
    // The guard blocks the cellChanged of these edits, so the rows are written back once, by the
    // explicit call at the end.
    filling_ = true;
    v->setData(Qt::UserRole, q(*value));
    // Only the colour cell shows its new value. The password cell keeps showing stars.
    if (key == "color") {
        v->setText(q(*value));
        v->setBackground(qcolour(HexToTColor(*value)));
    }
    filling_ = false;
    getServerParams();
}

// Stores the options first, so the request uses the current proxy and timeout fields. Afterwards
// it selects the first server, or -1 when the downloaded list is empty.
void TAccountsDlg::downloadServersParameters() {
    storeOptions();
    logic_.downloadServersParameters(fetch, msg_);
    logic_.itemIndex = logic_.listOfServers.empty() ? -1 : 0;
    fillList();
    setServerParams();
}

void TAccountsDlg::btSaveAsDefaultClick() {
    storeOptions();
    logic_.btSaveAsDefaultClick(ws_.settings.ServersFileName(), ws_.settings, msg_);
    // After saving, the note of unsaved changes is cleared.
    labelModifiedListOfServers->setText(QStringLiteral(" "));
}

void TAccountsDlg::Button_add_ICESClick() {
    addDataset(DatasetKind::Ices);
}

// Uses the injected fileDialogs when it is set, and otherwise a local QtFileDialogs over this
// dialog. The list is refilled only when addIcesDataset reports success.
void TAccountsDlg::addDataset(DatasetKind kind) {
    QtFileDialogs own;
    own.setParentWidget(this);
    FileDialogs& dialogs = fileDialogs ? *fileDialogs : own;
    if (addIcesDataset(logic_, ws_.settings, msg_, dialogs, ws_.WorkDir, this, kind)) fillList();
}

// Selects the first server if none is current, then refreshes the parameter table before the
// dialog appears.
void TAccountsDlg::showEvent(QShowEvent* e) {
    if (listOfServers->currentRow() < 0 && listOfServers->count() > 0) {
        logic_.itemIndex = 0;
        listOfServers->setCurrentRow(0);
    }
    setServerParams();
    QDialog::showEvent(e);
}

// Runs on every way of closing: accept, reject or Escape.
void TAccountsDlg::done(int r) {
    storeOptions(); // the request reads the options from here
    QDialog::done(r);
}

} // namespace quorlen
