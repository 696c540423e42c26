// New region grid dialog.
#include "ui/TNewGridDlg.h"

#include "app/MainFormLogic.h"
#include "core/Format.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace quorlen {

namespace {

// The range is set before the value because a new QSpinBox allows only 0..99. Setting 500 first
// would clamp it to 99. The object name lets the box be found by name.
QSpinBox* upDown(const char* name, int lo, int hi, int value) {
    auto* s = new QSpinBox;
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

} // namespace

// Builds the widgets first, then lays them out in three groups above the OK/Cancel row, then
// connects the buttons. The area is kept by value in area_ for the write on OK.
TNewGridDlg::TNewGridDlg(MainFormLogic& main, const NewGridArea& area, QWidget* parent)
    : QDialog(parent), main_(main), area_(area) {
    setWindowTitle(QStringLiteral("Save bathymetry for current region"));
    const Model& m = main.workspace().model;

    boundaries = new QPlainTextEdit;
    boundaries->setObjectName("boundaries");
    QStringList lines;
    // One line of the editor for each boundary line that newGridBoundaryLines derives from the
    // model and the area.
    for (const std::string& s : newGridBoundaryLines(m, area))
        lines << QString::fromStdString(s);
    boundaries->setPlainText(lines.join('\n'));
    // The filter lets eventFilter check the boundary lines whenever the editor loses focus.
    boundaries->installEventFilter(this);
    // The cell size is rounded half to even for the label: 2.5 shows as 2 and 3.5 as 4. The step
    // box then gives the multiple of that size.
    cellSizeLabel =
        new QLabel(QStringLiteral("Step = ") + QString::number(int(roundHalfEven(m.CellSize))) +
                   QStringLiteral(" * "));
    cellSizeLabel->setObjectName("cellSizeLabel");
    step = upDown("step", 1, 1000, 1);
    // Both index boxes start one above the area's origin. With area.x0 = 4, xIndex shows 5.
    xIndex = upDown("xIndex", 0, 1000, area.x0 + 1);
    yIndex = upDown("yIndex", 0, 1000, area.y0 + 1);
    chkRemoveLakes = new QCheckBox(QStringLiteral("Remove isolated areas (lakes)"));
    chkRemoveLakes->setObjectName("chkRemoveLakes");
    chkUseTukey = new QCheckBox(QStringLiteral("Smooth bathymetry (use Tukey filter) "));
    chkUseTukey->setObjectName("chkUseTukey");
    newMinDelEdit = new QLineEdit(QStringLiteral("0.1"));
    newMinDelEdit->setObjectName("newMinDelEdit");
    newMinDelEdit->setToolTip(
        QStringLiteral("This value will be used in the Orvane model as the legendary minDel"));
    // The default name uses the process's current directory. Browse starts from the workspace's
    // WorkDir instead.
    fileNameEdit = new QLineEdit(QDir::currentPath() + QStringLiteral("/newRegion.rgn"));
    fileNameEdit->setObjectName("fileNameEdit");
    fileNameEdit->setMinimumWidth(320);
    BrowseButton = new QPushButton(QStringLiteral("..."));
    BrowseButton->setObjectName("BrowseButton");
    OKBtn = new QPushButton(QStringLiteral("OK"));
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"));
    CancelBtn->setObjectName("CancelBtn");

    auto* grid = new QGroupBox(QStringLiteral("3D Grid"));
    auto* gl = new QGridLayout(grid);
    gl->addWidget(new QLabel(QStringLiteral("Layers' boundaries")), 0, 0);
    gl->addWidget(boundaries, 1, 0, 4, 1);
    gl->addWidget(cellSizeLabel, 1, 1);
    gl->addWidget(step, 1, 2);
    gl->addWidget(chkUseTukey, 2, 1, 1, 2);
    gl->addWidget(new QLabel(QStringLiteral("New min thickness of layer (minDel) ")), 3, 1);
    gl->addWidget(newMinDelEdit, 3, 2);

    auto* point = new QGroupBox(QStringLiteral("Coordinates of a point in the main area"));
    auto* pl = new QGridLayout(point);
    pl->addWidget(chkRemoveLakes, 0, 0, 1, 4);
    pl->addWidget(new QLabel(QStringLiteral("x - index ")), 1, 0);
    pl->addWidget(xIndex, 1, 1);
    pl->addWidget(new QLabel(QStringLiteral("y - index ")), 1, 2);
    pl->addWidget(yIndex, 1, 3);

    auto* file = new QGroupBox(QStringLiteral("Region's file name"));
    auto* fl = new QHBoxLayout(file);
    fl->addWidget(fileNameEdit);
    fl->addWidget(BrowseButton);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* l = new QVBoxLayout(this);
    l->addWidget(grid);
    l->addWidget(point);
    l->addWidget(file);
    l->addLayout(buttons);

    connect(BrowseButton, &QPushButton::clicked, this, &TNewGridDlg::BrowseButtonClick);
    connect(OKBtn, &QPushButton::clicked, this, &TNewGridDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// When the boundary editor loses focus, the lines are checked, unless the focus left because the
// window was deactivated or a popup opened. When a line is refused, the focus is returned through
// a zero-delay timer, because a setFocus inside the FocusOut handler would be undone by the focus
// change still in progress. The event always goes on to the base class, so it is never consumed.
bool TNewGridDlg::eventFilter(QObject* o, QEvent* e) {
    if (o == boundaries && e->type() == QEvent::FocusOut) {
        auto reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            !boundariesExit())
            QTimer::singleShot(0, boundaries, [this] { boundaries->setFocus(); });
    }
    return QDialog::eventFilter(o, e);
}

// Splits the editor text on '\n' and drops trailing blank lines, but always keeps at least one
// line. For example, "10\n20\n\n" gives ["10", "20", ""], which becomes ["10", "20"]. An empty
// editor gives [""], and that line is kept.
std::vector<std::string> TNewGridDlg::memoLines() const {
    std::vector<std::string> lines;
    for (const QString& s : boundaries->toPlainText().split('\n'))
        lines.push_back(s.toStdString());
    // A last line left empty by the editor is no boundary.
    while (lines.size() > 1 && lines.back().find_first_not_of(" \t") == std::string::npos)
        lines.pop_back();
    return lines;
}

// Each error from boundaryLineErrors goes to the message sink. The result is true only when the
// list is empty.
bool TNewGridDlg::boundariesExit() {
    const auto errors = boundaryLineErrors(memoLines());
    for (const std::string& e : errors)
        main_.messages().error(e);
    return errors.empty();
}

// A cancelled save dialog leaves the file name as it was.
void TNewGridDlg::BrowseButtonClick() {
    auto path = main_.dialogs().saveFile("Browse", "Regions|*.rgn|All files|*.*",
                                         main_.workspace().WorkDir, "rgn");
    if (path) fileNameEdit->setText(QString::fromStdString(*path));
}

// Reads every widget into one parameter set; the boundaries go through memoLines. newMinDelOf
// parses the minDel text and is given the message sink.
NewGridParams TNewGridDlg::params() {
    NewGridParams p;
    p.n = step->value();
    p.boundaries = memoLines();
    p.removeLakes = chkRemoveLakes->isChecked();
    p.xIndex = xIndex->value();
    p.yIndex = yIndex->value();
    p.useTukey = chkUseTukey->isChecked();
    p.newMinDel = newMinDelOf(newMinDelEdit->text().toStdString(), main_.messages());
    p.fileName = fileNameEdit->text().toStdString();
    return p;
}

// The parameters are read inside reportingErrors, and the busy indicator covers only the write. If
// the lambda does not run to the end, or writeNewRegionGrid returns false, written stays false and
// the dialog stays open with its input.
void TNewGridDlg::OKBtnClick() {
    bool written = false;
    main_.reportingErrors([&] {
        NewGridParams p = params();
        BusyScope busy(main_.progress());
        written = writeNewRegionGrid(main_.workspace(), area_, p, main_.messages());
    });
    if (written) accept();
}

} // namespace quorlen
