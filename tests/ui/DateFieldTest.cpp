// The date fields of the station window worked from the keyboard alone.
#include "ui/DateField.h"

#include "tests/ui/UiTestApp.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

// Typed as written, after Tab or over the whole text: the separator after a full year or
// month (the field has moved on by itself) must not push the rest into the wrong part.
TEST(DateFieldTest, ADateTypedFromTheKeyboardIsTakenAsWritten) {
    test::uiTestApp();
    QWidget w;
    auto* before = new QLineEdit(&w);
    auto* f = new DateField(&w);
    f->move(0, 40);
    f->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    f->setDate(QDate(1985, 8, 31));
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QWidget* typing = QApplication::focusWidget();
    ASSERT_TRUE(typing == f || f->isAncestorOf(typing));
    QTest::keyClicks(typing, QStringLiteral("2004-09-30"));
    QTest::keyClick(typing, Qt::Key_Return);
    EXPECT_EQ(f->date(), QDate(2004, 9, 30));

    f->selectAll();
    QTest::keyClicks(typing, QStringLiteral("1979-01-02"));
    QTest::keyClick(typing, Qt::Key_Return);
    EXPECT_EQ(f->date(), QDate(1979, 1, 2));
}

} // namespace
} // namespace quorlen
