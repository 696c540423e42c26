// Options dialog widgets: controls laid out per tab and bound to OptionsLogic.
#include "ui/TOptionsDlg.h"

#include "ui/MainWindow.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quorlen {

namespace {

// Only the red, green and blue channels cross between Colour and QColor; the QColor gets full
// opacity.
QColor qcolor(Colour c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

Colour colour(const QColor& c) {
    return rgb(c.red(), c.green(), c.blue());
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

std::string text(const QLineEdit* e) {
    return e->text().toStdString();
}

// Items are added by pointer and length, so they need not end in a null character. setCurrentText
// selects the matching item. When none matches, the first item added stays selected.
void fillCombo(QComboBox* box, const auto& items, const std::string& current) {
    for (const auto& it : items)
        box->addItem(QString::fromUtf8(it.data(), qsizetype(it.size())));
    box->setCurrentText(qs(current));
}

} // namespace

// The fourteen key colours of the chosen field; a double click edits one.
class KeyColourBox : public QWidget {
  public:
    // The minimum width of 14 * 16 gives each key colour at least 16 pixels. A double click
    // reports the index of the swatch to the edit callback.
    KeyColourBox(const OptionsLogic& logic, std::function<void(int)> edit)
        : logic_(logic), edit_(std::move(edit)) {
        setObjectName("PaintBox");
        setToolTip("Double click to call palette editor");
        setMinimumSize(14 * 16, 24);
    }
    // Integer division: the pixels left over go unpainted at the right. A width of 230 gives 16
    // pixels each and 6 pixels spare.
    int hSize() const { return width() / OptionsLogic::nKeyColours; }
    // The swatch drawn with a black frame, or -1 for none. editKeyColour sets it only while a
    // colour is being chosen.
    int outlined = -1;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int h = hSize(), vSize = height();
        for (int k = 0; k < OptionsLogic::nKeyColours; ++k) {
            KeyColour c = logic_.keyColour(k);
            p.fillRect(k * h, 0, h, vSize, QColor(c.r, c.g, c.b));
        }
        if (outlined >= 0) {
            p.setPen(QPen(Qt::black, 2));
            p.drawRect(outlined * h + 1, 1, h - 2, vSize - 2);
        }
    }
    // The swatch index is x / h. The h <= 0 guard covers a box narrower than fourteen pixels. The
    // range check drops clicks on the spare pixels: x = 229 with h = 16 gives 14, which is
    // ignored.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        const int h = hSize();
        if (h <= 0) return;
        const int k = int(e->position().x()) / h;
        if (k >= 0 && k < OptionsLogic::nKeyColours) edit_(k);
    }

  private:
    const OptionsLogic& logic_;
    std::function<void(int)> edit_;
};

// previewColours gives one colour per pixel column, painted as 1-pixel strips. The window colour
// is filled first, so any width not covered by the returned colours stays plain.
class PalettePreview : public QWidget {
  public:
    explicit PalettePreview(const OptionsLogic& logic) : logic_(logic) {
        setObjectName("PaintBox1");
        setMinimumSize(14 * 16, 24);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const std::vector<Colour> c = logic_.previewColours(width());
        for (int x = 0; x < int(c.size()); ++x)
            p.fillRect(x, 0, 1, height(), qcolor(c[std::size_t(x)]));
    }

  private:
    const OptionsLogic& logic_;
};

// The logic places the labels; it gets the widget's width and a function that measures text in
// this widget's font. Drawing at the font's ascent puts the top of the text at y = 0.
class PreviewLabels : public QWidget {
  public:
    explicit PreviewLabels(const OptionsLogic& logic) : logic_(logic) {
        setObjectName("LabelPaintBox");
        setMinimumHeight(fontMetrics().height() + 2);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetrics fm = fontMetrics();
        for (const PreviewLabel& l : logic_.previewLabels(
                 width(), [&](const std::string& s) { return fm.horizontalAdvance(qs(s)); }))
            p.drawText(l.x, fm.ascent(), qs(l.text));
    }

  private:
    const OptionsLogic& logic_;
};

// chooseColour opens the standard colour dialog and yields nullopt when it is cancelled, which
// gives an invalid colour. setTabVisible and setTabEnabled work by index, so the order of addTab
// fixes the indices: 0 Palette, 1 Vectors, 2 Projection, 3 Postscript. updateDefaults comes last
// because it needs the Postscript widgets.
TOptionsDlg::TOptionsDlg(Workspace& ws, const std::vector<MenuItem>& fieldItems, Messages& msg,
                         FileDialogs& dialogs, QWidget* parent)
    : QDialog(parent), logic_(ws, fieldItems, msg), dialogs_(dialogs) {
    setObjectName("TOptionsDlg");
    setWindowTitle("Options");
    chooseColour = [this](Colour start) -> std::optional<Colour> {
        QColor c = QColorDialog::getColor(qcolor(start), this);
        if (!c.isValid()) return std::nullopt;
        return colour(c);
    };

    tabs_ = new QTabWidget;
    paletteTab_ = paletteTab();
    projectionTab_ = projectionTab();
    tabs_->addTab(paletteTab_, "Palette");
    tabs_->addTab(vectorsTab(), "Vectors");
    tabs_->addTab(projectionTab_, "Projection");
    tabs_->addTab(postscriptTab(), "Postscript Page");
    // Tabs for a current vector field are left out, and Vectors opens.
    tabs_->setTabVisible(0, logic_.paletteTabVisible);
    tabs_->setTabEnabled(0, logic_.paletteTabVisible);
    tabs_->setTabVisible(2, logic_.projectionTabVisible);
    tabs_->setCurrentIndex(logic_.activeTab == OptionsLogic::VectorsTab ? 1 : 0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &TOptionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TOptionsDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);
    updateDefaults();
}

// Only edits made here get the number check in eventFilter. The header and footer text edits are
// created directly and take any text.
QLineEdit* TOptionsDlg::numberEdit(const char* name, const std::string& value) {
    auto* e = new QLineEdit(qs(value));
    e->setObjectName(name);
    e->installEventFilter(this);
    return e;
}

// Disabled edits are skipped, so a greyed field holding stale text cannot trap the focus. The
// refocus is deferred for the same reason as the focus change in progress: a direct setFocus would
// be overridden. No message is shown.
bool TOptionsDlg::eventFilter(QObject* watched, QEvent* e) {
    // Leaving a numeric edit whose text is not a number puts the focus back, silently.
    if (e->type() == QEvent::FocusOut)
        if (auto* edit = qobject_cast<QLineEdit*>(watched);
            edit && edit->isEnabled() && !OptionsLogic::isNumber(edit->text().toStdString()))
            QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
    return QDialog::eventFilter(watched, e);
}

// The button is bound to a Colour inside logic_, through a captured reference, and logic_ lives as
// long as the dialog. The background always shows that colour. A cancelled choice leaves both the
// colour and the button unchanged.
QPushButton* TOptionsDlg::colourButton(const char* name, Colour& c) {
    auto* b = new QPushButton;
    b->setObjectName(name);
    b->setFixedWidth(60);
    auto show = [b, &c] {
        b->setStyleSheet(QString("background-color: %1").arg(qcolor(c).name()));
    };
    show();
    connect(b, &QPushButton::clicked, this, [this, &c, show] {
        if (auto chosen = chooseColour(c)) {
            c = *chosen;
            show();
        }
    });
    return b;
}

// Each handler below passes the user's change to logic_ and then repaints or reshows from it, so
// logic_ stays the only owner of the palette values.
QWidget* TOptionsDlg::paletteTab() {
    auto* w = new QWidget;
    auto* grid = new QGridLayout(w);
    PalFieldsBox = new QComboBox;
    PalFieldsBox->setObjectName("PalFieldsBox");
    for (const OptionsField& f : logic_.FieldID)
        PalFieldsBox->addItem(qs(f.caption));
    PalFieldsBox->setCurrentIndex(logic_.palFieldIndex);
    grid->addWidget(PalFieldsBox, 0, 0, 1, 6);

    MinEdit = numberEdit("MinEdit", logic_.MinEdit);
    zStepEdit = numberEdit("zStepEdit", logic_.zStepEdit);
    MaxEdit = numberEdit("MaxEdit", logic_.MaxEdit);
    zStepLabel = new QLabel;
    grid->addWidget(new QLabel("Min"), 1, 0);
    grid->addWidget(MinEdit, 1, 1);
    grid->addWidget(zStepLabel, 1, 2);
    grid->addWidget(zStepEdit, 1, 3);
    grid->addWidget(new QLabel("Max"), 1, 4);
    grid->addWidget(MaxEdit, 1, 5);

    PaintBox = new KeyColourBox(logic_, [this](int k) { editKeyColour(k); });
    PaintBox1 = new PalettePreview(logic_);
    LabelPaintBox = new PreviewLabels(logic_);
    grid->addWidget(PaintBox, 2, 0, 1, 6);
    grid->addWidget(PaintBox1, 3, 0, 1, 6);
    grid->addWidget(LabelPaintBox, 4, 0, 1, 6);

    auto* row = new QHBoxLayout;
    // The three buttons share one handler that chooses by its copied caption. Each click is
    // followed by a repaint, because Read and Reverse change the key colours.
    for (const char* caption : {"Read", "Save", "Reverse"}) {
        auto* b = new QPushButton(caption);
        b->setObjectName(QString("bt") + caption);
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, c = std::string(caption)] {
            if (c == "Read") logic_.ReadBtnClick(dialogs_);
            if (c == "Save") logic_.SaveBtnClick(dialogs_);
            if (c == "Reverse") logic_.ReverseBtnClick();
            repaintPalette();
        });
    }
    // The named palettes: the default key colours and those installed with the program.
    NamedPaletteBox = new QComboBox;
    NamedPaletteBox->setObjectName("NamedPaletteBox");
    NamedPaletteBox->setToolTip("Key colours of a named palette");
    // The empty first item stands for "no named palette". A change of field resets the list to it.
    NamedPaletteBox->addItem(QString());
    for (const std::string& n : logic_.paletteNames)
        NamedPaletteBox->addItem(qs(n));
    auto* named = new QLabel("&Named:");
    named->setBuddy(NamedPaletteBox);
    row->addSpacing(12);
    row->addWidget(named);
    row->addWidget(NamedPaletteBox);
    // activated fires only on a user's choice. The reset to the blank item on a change of field
    // therefore applies no palette.
    connect(NamedPaletteBox, &QComboBox::activated, this, [this](int i) {
        logic_.NamedPaletteChange(NamedPaletteBox->itemText(i).toStdString());
        repaintPalette();
    });
    grid->addLayout(row, 5, 0, 1, 6);

    auto check = [&](const char* name, const char* caption, bool on) {
        auto* c = new QCheckBox(caption);
        c->setObjectName(name);
        c->setChecked(on);
        return c;
    };
    bxTwoColors = check("bxTwoColors", "Two colors mode", logic_.bxTwoColors);
    chkDrawPalette = check("chkDrawPalette", "Draw palette", logic_.chkDrawPalette);
    chkDrawVelocity = check("chkDrawVelocity", "Draw currents  ", logic_.chkDrawVelocity);
    chkDrawWind = check("chkDrawWind", "Draw wind  ", logic_.chkDrawWind);
    chkUseMinMax = check("chkUseMinMax", "Use actual min/max values", logic_.chkUseMinMax);
    // Currents and wind can be switched only when the model groups are enabled. The same flag
    // enables the Currents and Wind groups on the Vectors tab.
    chkDrawVelocity->setEnabled(logic_.modelGroupsEnabled);
    chkDrawWind->setEnabled(logic_.modelGroupsEnabled);
    grid->addWidget(bxTwoColors, 6, 0, 1, 3);
    grid->addWidget(chkDrawPalette, 6, 3, 1, 3);
    grid->addWidget(chkUseMinMax, 7, 0, 1, 3);
    grid->addWidget(chkDrawVelocity, 7, 3, 1, 3);
    grid->addWidget(chkDrawWind, 8, 3, 1, 3);
    grid->setRowStretch(9, 1);

    // Changing the field swaps every palette value, so the named choice is cleared and all the
    // edits are reloaded from the logic.
    connect(PalFieldsBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        logic_.PalFieldsBoxChange(i);
        NamedPaletteBox->setCurrentIndex(0);
        showPalette();
    });
    // textEdited fires only on typing, not on the setText calls in showPalette, so reloading from
    // the logic never feeds back into it.
    connect(MinEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        logic_.MinEditChange(t.toStdString());
        repaintPalette();
    });
    connect(MaxEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        logic_.MaxEditChange(t.toStdString());
        repaintPalette();
    });
    connect(zStepEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        logic_.zStepEditChange(t.toStdString());
        repaintPalette();
    });
    // Two-colour mode changes which edits are enabled and greyed, so the whole palette is shown
    // again, not only repainted.
    connect(bxTwoColors, &QCheckBox::toggled, this, [this](bool on) {
        logic_.bxTwoColorsClick(on);
        showPalette();
    });
    connect(chkUseMinMax, &QCheckBox::toggled, this, [this](bool on) {
        logic_.chkUseMinMaxClick(on);
        showPalette();
    });
    showPalette();
    return w;
}

// toggled also fires on setChecked. The blocker keeps the sync of bxTwoColors from calling
// bxTwoColorsClick again.
void TOptionsDlg::showPalette() {
    const QSignalBlocker block(bxTwoColors);
    MinEdit->setText(qs(logic_.MinEdit));
    MaxEdit->setText(qs(logic_.MaxEdit));
    zStepEdit->setText(qs(logic_.zStepEdit));
    zStepLabel->setText(qs(logic_.zStepLabel));
    bxTwoColors->setChecked(logic_.bxTwoColors);
    for (QLineEdit* e : {MinEdit, MaxEdit}) {
        e->setEnabled(logic_.minMaxEnabled());
        // Greyed in two-colour mode, white otherwise.
        e->setStyleSheet(logic_.minMaxGreyed() ? "background-color: lightgray" : "");
    }
    repaintPalette();
}

// update() only schedules the three paints, so several changes in a row give one repaint each.
void TOptionsDlg::repaintPalette() {
    PaintBox->update();
    PaintBox1->update();
    LabelPaintBox->update();
}

// repaint() paints the outline at once, before the modal colour dialog opens. The outline is
// removed whether a colour was chosen or not.
void TOptionsDlg::editKeyColour(int k) {
    PaintBox->outlined = k;
    PaintBox->repaint();
    const KeyColour c = logic_.keyColour(k);
    if (auto chosen = chooseColour(rgb(c.r, c.g, c.b))) logic_.setKeyColour(k, *chosen);
    PaintBox->outlined = -1;
    repaintPalette();
}

QWidget* TOptionsDlg::vectorsTab() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    contourGroup_ = new QGroupBox("Contour");
    auto* c = new QFormLayout(contourGroup_);
    EditStep = numberEdit("EditStep", logic_.EditStep);
    EditFirst = numberEdit("EditFirst", logic_.EditFirst);
    EditLast = numberEdit("EditLast", logic_.EditLast);
    c->addRow("Step", EditStep);
    c->addRow("First", EditFirst);
    c->addRow("Last", EditLast);
    c->addRow("", colourButton("colorBoxIsoline", logic_.colorBoxIsoline));
    contourGroup_->setVisible(logic_.contourVisible);
    v->addWidget(contourGroup_);

    // The lambda returns the created widgets through its reference parameters, so the members are
    // set when it returns. A group is disabled unless the model groups are enabled.
    auto vectorGroup = [&](const char* title, QLineEdit*& scale, const char* scaleName,
                           const std::string& value, QSpinBox*& sx, int x, QSpinBox*& sy, int y,
                           const char* colourName, Colour& col) {
        auto* g = new QGroupBox(title);
        auto* f = new QFormLayout(g);
        scale = numberEdit(scaleName, value);
        f->addRow("Scale", scale);
        // The range is set before the value, as in the other spin boxes, so steps up to 1000 are
        // not clamped to the default maximum of 99.
        for (auto [box, val, caption] :
             {std::tuple{&sx, x, "Step X"}, std::tuple{&sy, y, "Step Y"}}) {
            *box = new QSpinBox;
            (*box)->setRange(1, 1000);
            (*box)->setValue(val);
            f->addRow(caption, *box);
        }
        f->addRow("", colourButton(colourName, col));
        g->setEnabled(logic_.modelGroupsEnabled);
        v->addWidget(g);
        return g;
    };
    currentsGroup_ =
        vectorGroup("Currents", EditVelScale, "EditVelScale", logic_.EditVelScale, velStepX,
                    logic_.velStepX, velStepY, logic_.velStepY, "colorBoxVel", logic_.colorBoxVel);
    windGroup_ = vectorGroup("Wind", EditWindScale, "EditWindScale", logic_.EditWindScale,
                             windStepX, logic_.windStepX, windStepY, logic_.windStepY,
                             "colorBoxWind", logic_.colorBoxWind);
    v->addStretch(1);
    return w;
}

QWidget* TOptionsDlg::projectionTab() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    auto* turnings = new QGroupBox("Turnings");
    auto* t = new QGridLayout(turnings);
    const char* captions[] = {"First", "Second", "Third"};
    // Three rows named Turn1Edit..Turn3Edit and Axis1Box..Axis3Box. Each axis box shows the
    // logic's axis letter as its text. collect() reads back its first character.
    for (int i = 0; i < 3; ++i) {
        TurnEdit[i] = numberEdit(("Turn" + std::to_string(i + 1) + "Edit").c_str(),
                                 logic_.TurnEdit[std::size_t(i)]);
        AxisBox[i] = new QComboBox;
        AxisBox[i]->setObjectName(qs("Axis" + std::to_string(i + 1) + "Box"));
        AxisBox[i]->addItems({"X", "Y", "Z"});
        AxisBox[i]->setCurrentText(QString(QChar(logic_.Axis[std::size_t(i)])));
        t->addWidget(new QLabel(captions[i]), i, 0);
        t->addWidget(TurnEdit[i], i, 1);
        t->addWidget(AxisBox[i], i, 2);
    }
    v->addWidget(turnings);
    auto* scales = new QGroupBox("Scales");
    auto* s = new QGridLayout(scales);
    ScaleComEdit = numberEdit("ScaleComEdit", logic_.ScaleComEdit);
    ScaleXEdit = numberEdit("ScaleXEdit", logic_.ScaleXEdit);
    ScaleYEdit = numberEdit("ScaleYEdit", logic_.ScaleYEdit);
    ScaleZEdit = numberEdit("ScaleZEdit", logic_.ScaleZEdit);
    FieldsBox = new QComboBox;
    FieldsBox->setObjectName("FieldsBox");
    for (const OptionsField& f : logic_.FieldID)
        FieldsBox->addItem(qs(f.caption));
    FieldsBox->setCurrentIndex(logic_.fieldsBoxIndex);
    s->addWidget(new QLabel("Common"), 0, 0);
    s->addWidget(ScaleComEdit, 0, 1);
    s->addWidget(new QLabel("Axis X"), 1, 0);
    s->addWidget(ScaleXEdit, 1, 1);
    s->addWidget(new QLabel("Axis Y"), 2, 0);
    s->addWidget(ScaleYEdit, 2, 1);
    s->addWidget(new QLabel("Axis Z"), 3, 0);
    s->addWidget(ScaleZEdit, 3, 1);
    s->addWidget(FieldsBox, 3, 2);
    v->addWidget(scales);
    v->addStretch(1);
    // The Z scale as typed is stored in the logic before the switch, so FieldsBoxChange sees the
    // value of the field being left. The edit then shows what the logic gives for the new field.
    connect(FieldsBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        logic_.ScaleZEdit = text(ScaleZEdit);
        logic_.FieldsBoxChange(i);
        ScaleZEdit->setText(qs(logic_.ScaleZEdit));
    });
    return w;
}

QWidget* TOptionsDlg::postscriptTab() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    PageWidth = numberEdit("PageWidth", logic_.PageWidth);
    PageHeight = numberEdit("PageHeight", logic_.PageHeight);
    g->addWidget(new QLabel("Page size(mm)"), 0, 0);
    g->addWidget(PageWidth, 0, 1);
    g->addWidget(new QLabel("x"), 0, 2);
    g->addWidget(PageHeight, 0, 3);

    TopMargin = numberEdit("TopMargin", logic_.TopMargin);
    LeftMargin = numberEdit("LeftMargin", logic_.LeftMargin);
    RightMargin = numberEdit("RightMargin", logic_.RightMargin);
    BottomMargin = numberEdit("BottomMargin", logic_.BottomMargin);
    TopMargin->setToolTip("Top");
    LeftMargin->setToolTip("Left");
    RightMargin->setToolTip("Right");
    BottomMargin->setToolTip("Bottom");
    // The four margins sit in a cross: top in row 1, left and right in row 2, and bottom in row 3,
    // with top and bottom in the middle column.
    g->addWidget(new QLabel("Margins(mm)"), 1, 0);
    g->addWidget(TopMargin, 1, 2);
    g->addWidget(LeftMargin, 2, 1);
    g->addWidget(RightMargin, 2, 3);
    g->addWidget(BottomMargin, 3, 2);

    PaletteWidth = numberEdit("PaletteWidth", logic_.PaletteWidth);
    PaletteHeight = numberEdit("PaletteHeight", logic_.PaletteHeight);
    HorizShift = numberEdit("HorizShift", logic_.HorizShift);
    VertShift = numberEdit("VertShift", logic_.VertShift);
    PaletteDef = new QCheckBox("Default");
    PaletteDef->setObjectName("PaletteDef");
    PaletteDef->setChecked(logic_.PaletteDef);
    g->addWidget(new QLabel("Palette(mm)"), 4, 0);
    g->addWidget(new QLabel("Width"), 5, 0);
    g->addWidget(PaletteWidth, 5, 1);
    g->addWidget(new QLabel("Height"), 5, 2);
    g->addWidget(PaletteHeight, 5, 3);
    g->addWidget(new QLabel("Shifts"), 6, 0);
    g->addWidget(new QLabel("Horiz"), 7, 0);
    g->addWidget(HorizShift, 7, 1);
    g->addWidget(new QLabel("Vert"), 7, 2);
    g->addWidget(VertShift, 7, 3);
    g->addWidget(PaletteDef, 5, 4);

    // Header and footer each take two grid rows: text and Default on the first, font and size on
    // the next. That is why they start at rows 8 and 10.
    auto textRow = [&](int row, const char* caption, QLineEdit*& edit, const char* editName,
                       const std::string& value, QComboBox*& font, const char* fontName,
                       const std::string& fontValue, QComboBox*& size, const char* sizeName,
                       const std::string& sizeValue, QCheckBox*& def, const char* defName,
                       bool defValue) {
        edit = new QLineEdit(qs(value));
        edit->setObjectName(editName);
        font = new QComboBox;
        font->setObjectName(fontName);
        fillCombo(font, OptionsLogic::fontNames, fontValue);
        size = new QComboBox;
        size->setObjectName(sizeName);
        fillCombo(size, OptionsLogic::fontSizes, sizeValue);
        def = new QCheckBox("Default");
        def->setObjectName(defName);
        def->setChecked(defValue);
        g->addWidget(new QLabel(caption), row, 0);
        g->addWidget(edit, row, 1, 1, 3);
        g->addWidget(def, row, 4);
        g->addWidget(font, row + 1, 1, 1, 2);
        g->addWidget(size, row + 1, 3);
    };
    textRow(8, "Header", HeaderEdit, "HeaderEdit", logic_.HeaderEdit, HeaderFont, "HeaderFont",
            logic_.HeaderFont, HeaderFontSize, "HeaderFontSize", logic_.HeaderFontSize, HeaderDef,
            "HeaderDef", logic_.HeaderDef);
    textRow(10, "Footer", FooterEdit, "FooterEdit", logic_.FooterEdit, FooterFont, "FooterFont",
            logic_.FooterFont, FooterFontSize, "FooterFontSize", logic_.FooterFontSize, FooterDef,
            "FooterDef", logic_.FooterDef);
    g->setRowStretch(12, 1);
    for (QCheckBox* c : {PaletteDef, HeaderDef, FooterDef})
        connect(c, &QCheckBox::toggled, this, [this] { updateDefaults(); });
    return w;
}

// Each "Default" box disables the fields it covers. This runs at construction and on every toggle.
void TOptionsDlg::updateDefaults() {
    // While a "Default" box is checked its fields are disabled and greyed.
    for (QWidget* w : {static_cast<QWidget*>(PaletteWidth), static_cast<QWidget*>(PaletteHeight),
                       static_cast<QWidget*>(HorizShift), static_cast<QWidget*>(VertShift)})
        w->setEnabled(!PaletteDef->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(HeaderEdit), static_cast<QWidget*>(HeaderFont),
                       static_cast<QWidget*>(HeaderFontSize)})
        w->setEnabled(!HeaderDef->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(FooterEdit), static_cast<QWidget*>(FooterFont),
                       static_cast<QWidget*>(FooterFontSize)})
        w->setEnabled(!FooterDef->isChecked());
}

// Copies into the logic what it has not already received. The palette edits, the two-colour box,
// the palette field and the Z-scale field are passed on as they change, so they are not read here.
void TOptionsDlg::collect() {
    OptionsLogic& o = logic_;
    o.chkDrawPalette = chkDrawPalette->isChecked();
    o.chkDrawVelocity = chkDrawVelocity->isChecked();
    o.chkDrawWind = chkDrawWind->isChecked();
    o.chkUseMinMax = chkUseMinMax->isChecked();
    o.EditStep = text(EditStep);
    o.EditFirst = text(EditFirst);
    o.EditLast = text(EditLast);
    o.EditVelScale = text(EditVelScale);
    o.EditWindScale = text(EditWindScale);
    o.velStepX = velStepX->value();
    o.velStepY = velStepY->value();
    o.windStepX = windStepX->value();
    o.windStepY = windStepY->value();
    for (int i = 0; i < 3; ++i) {
        // The axis boxes hold only "X", "Y" or "Z", so the first Latin-1 character is the axis.
        o.Axis[std::size_t(i)] = char(AxisBox[i]->currentText().at(0).toLatin1());
        o.TurnEdit[std::size_t(i)] = text(TurnEdit[i]);
    }
    o.ScaleComEdit = text(ScaleComEdit);
    o.ScaleXEdit = text(ScaleXEdit);
    o.ScaleYEdit = text(ScaleYEdit);
    o.ScaleZEdit = text(ScaleZEdit);
    o.PageWidth = text(PageWidth);
    o.PageHeight = text(PageHeight);
    o.TopMargin = text(TopMargin);
    o.LeftMargin = text(LeftMargin);
    o.RightMargin = text(RightMargin);
    o.BottomMargin = text(BottomMargin);
    o.PaletteWidth = text(PaletteWidth);
    o.PaletteHeight = text(PaletteHeight);
    o.HorizShift = text(HorizShift);
    o.VertShift = text(VertShift);
    o.PaletteDef = PaletteDef->isChecked();
    o.HeaderEdit = text(HeaderEdit);
    o.FooterEdit = text(FooterEdit);
    o.HeaderFont = HeaderFont->currentText().toStdString();
    o.FooterFont = FooterFont->currentText().toStdString();
    o.HeaderFontSize = HeaderFontSize->currentText().toStdString();
    o.FooterFontSize = FooterFontSize->currentText().toStdString();
    o.HeaderDef = HeaderDef->isChecked();
    o.FooterDef = FooterDef->isChecked();
}

// When OKClick names an edit it refused, that edit is found by object name, its tab is brought
// forward and it gets the focus. The dialog stays open. Otherwise it closes only when r.ok is set.
void TOptionsDlg::accept() {
    collect();
    const OptionsOkResult r = logic_.OKClick();
    if (!r.badEdit.empty()) {
        if (auto* e = findChild<QLineEdit*>(qs(r.badEdit))) {
            for (int i = 0; i < tabs_->count(); ++i)
                if (tabs_->widget(i)->isAncestorOf(e)) tabs_->setCurrentIndex(i);
            e->setFocus();
        }
        return;
    }
    if (r.ok) QDialog::accept();
}

// The logic hears of the cancel before the dialog closes.
void TOptionsDlg::reject() {
    logic_.CancelClick();
    QDialog::reject();
}

// True only when the dialog closed through OK.
bool showOptionsDialog(Workspace& ws, const std::vector<MenuItem>& fieldItems, Messages& msg,
                       FileDialogs& dialogs, QWidget* parent) {
    TOptionsDlg dlg(ws, fieldItems, msg, dialogs, parent);
    return dlg.exec() == QDialog::Accepted;
}

void installOptionsDialog(MainWindow& window) {
    // The window is captured by reference and must outlive the action. Pictures are redrawn only
    // after OK, never after Cancel.
    window.setOptionsAction([&window] {
        MainFormLogic& l = window.logic();
        // The pictures on the screen show the settings they were drawn with: after OK they
        // follow the new ones (legend, palettes, lines).
        if (showOptionsDialog(l.workspace(), l.fieldItems(), l.messages(), l.dialogs(), &window))
            window.redrawPictures();
    });
}

} // namespace quorlen
