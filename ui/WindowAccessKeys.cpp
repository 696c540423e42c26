#include "ui/WindowAccessKeys.h"

#include "app/AccessKeys.h"

#include <QAction>
#include <QCheckBox>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <map>

namespace quorlen {

namespace {

// The page of a tab or stacked widget a button lies on below `root`, or null. Only the
// current page's buttons can be pressed, so pages may use the same letters.
QWidget* pageOf(QWidget* w, QWidget* root) {
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<QStackedWidget*>(p->parentWidget())) return p;
    return nullptr;
}

struct Group {
    std::vector<QAbstractButton*> buttons;
    std::vector<std::string> captions;
};

std::string keyed(Group& g, const std::string& reserved) {
    const std::vector<std::string> out = withAccessKeys(g.captions, reserved);
    std::string keys;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != g.captions[i]) g.buttons[i]->setText(QString::fromStdString(out[i]));
        if (char k = accessKeyOf(out[i])) keys += k;
    }
    return keys;
}

} // namespace

void giveAccessKeys(QWidget* root) {
    std::string reserved;
    for (QMenuBar* bar : root->window()->findChildren<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (char k = accessKeyOf(a->text().toStdString())) reserved += k;

    Group common;
    std::map<QWidget*, Group> pages;
    std::vector<QWidget*> order; // pages in the order their first button is met
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QCheckBox*>(b)) continue;
        QWidget* page = pageOf(b, root);
        if (page && !pages.count(page)) order.push_back(page);
        Group& g = page ? pages[page] : common;
        g.buttons.push_back(b);
        g.captions.push_back(b->text().toStdString());
    }
    // The buttons outside the pages can be pressed with every page, so theirs come first.
    reserved += keyed(common, reserved);
    for (QWidget* page : order)
        keyed(pages[page], reserved);
}

} // namespace quorlen
