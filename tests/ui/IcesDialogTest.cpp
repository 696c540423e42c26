// The ICES dialog under the offscreen platform: the number field's range, a conversion on the
// worker thread registered through "Add ICES dataset", a failed one that registers nothing,
// and the link label.
#include "core/Settings.h"
#include "stations/Servers.h"
#include "stations/StationStore.h"
#include "tests/support/ArgoFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestApp.h"
#include "ui/TAccountsDlg.h"
#include "ui/TICES_data.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

namespace fs = std::filesystem;

QApplication& app() {
    return test::uiTestApp();
}

class IcesDialogTest : public ::testing::Test {
  protected:
    IcesDialogTest() {
        settings.loadFile(dir.file("quorlen.ini"), dir.file("quorlen.servers"));
        fs::copy_file(test::bundledData("ices_sample.txt"), dir.file("ices.txt"));
        // The fixture's one account holds ICES number 4, so the dialog's lowest and proposed
        // number is 5; a failed read leaves this single entry as the whole list.
        accounts.addIcesDatabases("/data/a.sqlite", {4}); // the proposal becomes 5
    }
    // `whileOpen` acts on the dialog once it is shown modally, which then closes.
    static void whenOpen(std::function<void(TICES_data&)> whileOpen) {
        // A zero-delay timer fires only once an event loop runs, which is the modal dialog's own
        // loop, so the callback finds the dialog as the active modal widget.
        QTimer::singleShot(0, [whileOpen] {
            auto* dlg = qobject_cast<TICES_data*>(QApplication::activeModalWidget());
            if (!dlg) {
                ADD_FAILURE() << "no dialog";
                return;
            }
            whileOpen(*dlg);
            // The dialog is rejected whatever the callback did, so whether a dataset gets
            // registered rests on the finished conversion, not on how the dialog closes.
            dlg->reject();
        });
    }
    // Runs the entry point.
    bool run(std::function<void(TICES_data&)> whileOpen) {
        whenOpen(std::move(whileOpen));
        return addIcesDataset(accounts, settings, msg, dialogs, dir.path().string(), nullptr);
    }
    // Members are built in declaration order, so the application exists before the settings,
    // accounts and scripted helpers are constructed.
    QApplication& application = app();
    test::TempDir dir;
    Settings settings;
    AccountsLogic accounts;
    test::ScriptedMessages msg;
    test::ScriptedFileDialogs dialogs;
};

// Clicks Read and waits up to 20 s for the worker to finish; a failed wait returns only from this
// helper, and the callback goes on.
void clickReadAndWait(TICES_data& dlg) {
    auto* read = dlg.findChild<QPushButton*>("button_read");
    QTest::mouseClick(read, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.converting(); }, 20000));
    // One more pass of the event loop handles whatever was posted as the conversion ended, before
    // the caller reads buttons and labels.
    QApplication::processEvents();
}

TEST_F(IcesDialogTest, ReadConvertsOnAWorkerAndRegistersTheNumberChosen) {
    dialogs.choices = {dir.file("ices.txt")};
    bool shown = false;
    const bool added = run([&](TICES_data& dlg) {
        shown = true;
        auto* spin = dlg.findChild<QSpinBox*>("server_id_spin");
        EXPECT_EQ(spin->minimum(), 5);
        EXPECT_EQ(spin->maximum(), 1000);
        EXPECT_EQ(spin->value(), 5);
        // Moves the proposal from 5 to 6, which is the number the registration is checked under
        // below.
        spin->stepUp();
        clickReadAndWait(dlg);
        // After a successful read, Read is hidden and Close takes its place.
        EXPECT_FALSE(dlg.findChild<QPushButton*>("button_read")->isVisibleTo(&dlg));
        EXPECT_TRUE(dlg.findChild<QPushButton*>("Button_close")->isVisibleTo(&dlg));
        EXPECT_EQ(dlg.db_filename, dir.file("ices.sqlite"));
        // The bundled sample holds 397 samples.
        EXPECT_EQ(dlg.findChild<QLabel*>("status")->text().toStdString(),
                  "397 samples converted into " + dir.file("ices.sqlite"));
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(added);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].title, "Read ICES data");
    EXPECT_EQ(dialogs.calls[0].filter,
              "ICES data|*.txt;*.sqlite|ODV spreadsheets|*.txt|All files|*.*");
    ASSERT_NE(accounts.server(6), nullptr);
    EXPECT_EQ(accounts.server(6)->name, dir.file("ices.sqlite"));
    EXPECT_TRUE(accounts.listOfServers.back().checked);
    EXPECT_TRUE(msg.log.empty());
}

// In the ODV sheet the second row leaves cruise, station and date blank, so it is read as a second
// depth of the same station; the unknown Turbidity column is reported by its 1-based position, 8.
TEST_F(IcesDialogTest, AnOdvSpreadsheetIsConvertedAndItsUnreadColumnsNamed) {
    test::writeFile(dir.file("odv.txt"),
                    "//ODV\nCruise\tStation\tmon/day/yr\tLongitude [degrees_east]\tLatitude "
                    "[degrees_north]\tDepth [m]\tTemperature [degC]\tTurbidity [NTU]\n"
                    "C\tS\t06/15/1995\t15\t55\t10\t8.5\t2\n\t\t\t\t\t20\t7.5\t3\n");
    dialogs.choices = {dir.file("odv.txt")};
    const bool added = run([&](TICES_data& dlg) {
        clickReadAndWait(dlg);
        EXPECT_EQ(dlg.db_filename, dir.file("odv.sqlite"));
        EXPECT_EQ(dlg.findChild<QLabel*>("status")->text().toStdString(),
                  "2 samples converted into " + dir.file("odv.sqlite") +
                      "\ncolumn 8 (\"Turbidity [NTU]\") is not one of the station parameters; "
                      "ignored\n1 station, 2 samples; values: Temperature 2");
    });
    EXPECT_TRUE(added);
    // With no step of the spin box, the proposed number 5 is the one registered.
    ASSERT_NE(accounts.server(5), nullptr);
    EXPECT_EQ(accounts.server(5)->name, dir.file("odv.sqlite"));
    EXPECT_TRUE(msg.log.empty());
}

TEST_F(IcesDialogTest, AFailedReadRegistersNothingAndCanBeRetried) {
    test::writeFile(dir.file("bad.txt"), "Cruise\tStation\n");
    // The second choice answers the retry click at the end of the callback and is treated as a
    // cancelled file dialog.
    dialogs.choices = {dir.file("bad.txt"), ""};
    const bool added = run([&](TICES_data& dlg) {
        clickReadAndWait(dlg);
        EXPECT_TRUE(dlg.findChild<QPushButton*>("button_read")->isVisibleTo(&dlg));
        EXPECT_TRUE(dlg.db_filename.empty());
        QTest::mouseClick(dlg.findChild<QPushButton*>("button_read"), Qt::LeftButton); // cancelled
    });
    EXPECT_FALSE(added);
    ASSERT_EQ(msg.log.size(), 1u);
    // The header lacks a Year column, so the message names the file and its first line.
    EXPECT_EQ(msg.log[0].text, dir.file("bad.txt") + ", line 1: the column \"Year\" is missing");
    EXPECT_FALSE(fs::exists(dir.file("bad.sqlite")));
    // Only the fixture's own account remains.
    EXPECT_EQ(accounts.listOfServers.size(), 1u);
}

// openUrl is replaced so that nothing is opened, only recorded.
TEST_F(IcesDialogTest, LinkOpensThePortalPageOfTheSettings) {
    settings.setValue(IcesPortalPageKey, "https://example.org/ocean");
    TICES_data dlg(settings, msg, dialogs, dir.path().string());
    std::vector<std::string> opened;
    dlg.openUrl = [&](const std::string& url) { opened.push_back(url); };
    auto* link = dlg.findChild<QLabel*>("linkLabel");
    ASSERT_TRUE(link);
    // The href is taken as the text between the first two double quotes of the label's rich text.
    emit link->linkActivated(link->text().section('"', 1, 1));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/ocean"});
    Settings none;
    // Settings without the key fall back to the default page.
    EXPECT_EQ(icesPortalPage(none), IcesPortalPageDefault);
}

TEST_F(IcesDialogTest, AccountsButtonListsTheAddedDataset) {
    Workspace ws;
    ws.settings = settings;
    TAccountsDlg accountsDlg(accounts, ws, msg);
    accountsDlg.fileDialogs = &dialogs;
    accountsDlg.show();
    ASSERT_EQ(accountsDlg.listOfServers->count(), 1);
    dialogs.choices = {dir.file("ices.txt")};
    // The timer is set before the click so that it fires inside the modal loop the Add ICES button
    // starts.
    whenOpen(clickReadAndWait);
    accountsDlg.Button_add_ICES->click();
    ASSERT_EQ(accountsDlg.listOfServers->count(), 2);
    EXPECT_EQ(accountsDlg.listOfServers->item(1)->text().toStdString(), dir.file("ices.sqlite"));
    // The newly added dataset is listed checked.
    EXPECT_EQ(accountsDlg.listOfServers->item(1)->checkState(), Qt::Checked);
}

// "Add CTD casts": the same dialog reads several casts (and Argo files) at once, placing
// those without a position where the two fields say, and refuses a position that is none.
TEST_F(IcesDialogTest, CtdCastsButtonConvertsCastsAtTheGivenPosition) {
    // Each cast holds pressure and temperature at two depths but no position, so the dialog's
    // latitude and longitude fields supply it.
    const std::string cast = "# start_time = Jul 13 2013 08:00:00\n"
                             "# name 0 = prDM: Pressure [db]\n"
                             "# name 1 = t090C: Temperature [ITS-90, deg C]\n"
                             "# interval = decibars: 1\n*END*\n1.0 10.5\n2.0 10.0\n";
    test::writeFile(dir.file("a.cnv"), cast);
    test::writeFile(dir.file("b.cnv"), cast);
    Workspace ws;
    ws.settings = settings;
    TAccountsDlg accountsDlg(accounts, ws, msg);
    accountsDlg.fileDialogs = &dialogs;
    accountsDlg.show();
    test::writeArgoFile(dir.file("floats.nc"));
    // A single multi-file selection: two casts and an Argo file.
    dialogs.manyChoices = {{dir.file("a.cnv"), dir.file("b.cnv"), dir.file("floats.nc")}};
    whenOpen([&](TICES_data& dlg) {
        EXPECT_EQ(dlg.windowTitle().toStdString(), "CTD casts");
        // A latitude of 95 is refused before any file dialog opens; the message is checked after
        // the dialog closes.
        dlg.findChild<QLineEdit*>("latitude")->setText("95");
        dlg.findChild<QLineEdit*>("longitude")->setText("10");
        QTest::mouseClick(dlg.findChild<QPushButton*>("button_read"), Qt::LeftButton);
        EXPECT_TRUE(dialogs.calls.empty()); // refused before any file is asked for
        dlg.findChild<QLineEdit*>("latitude")->setText("57.25");
        clickReadAndWait(dlg);
        // The station file takes the name of the first cast; the Argo profile flagged bad is left
        // out and named with its file.
        EXPECT_EQ(dlg.findChild<QLabel*>("status")->text().toStdString(),
                  "8 samples converted into " + dir.file("a.sqlite") + "\n" +
                      dir.file("floats.nc") +
                      ": profile 3 (3901602_007) has a position flagged bad (POSITION_QC 4); "
                      "left out\n5 stations, 8 samples; Temperature 8, Salinity 2 values");
    });
    // Clicking Add CTD opens the same dialog titled "CTD casts"; the callback queued above runs
    // inside its modal loop.
    accountsDlg.Button_add_CTD->click();
    ASSERT_EQ(msg.log.size(), 1u);
    // The refusal is the only message, and it quotes both fields as typed.
    EXPECT_NE(msg.log[0].text.find("\"95\" \"10\" is not a latitude"), std::string::npos);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    // The single file dialog is the one asked for after the valid latitude.
    EXPECT_EQ(dialogs.calls[0].title, "Read CTD casts");
    ASSERT_EQ(accountsDlg.listOfServers->count(), 2);
    EXPECT_EQ(accountsDlg.listOfServers->item(1)->text().toStdString(), dir.file("a.sqlite"));
    SQLite::Database db = openStationFile(dir.file("a.sqlite"));
    // Four rows: two depths from each cast, whose ids "a" and "b" follow their file names, all at
    // the position typed into the two fields.
    EXPECT_EQ(db.execAndGet("select count(*) from HydroChem where Latitude = 57.25 and "
                            "Longitude = 10 and id in ('a', 'b')")
                  .getInt(),
              4);
}

} // namespace
} // namespace quorlen
