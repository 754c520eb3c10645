// TextImp in a GUI host: the progress window shows the calls read while the import runs, has no
// Cancel button, and is gone afterwards; a bad value in a record does not stop the import.

#include "calc/calcform.h"
#include "calc/import/textimp.h"
#include "calc/tests/importfixture.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gmock/gmock.h>

using namespace calctest;
using namespace klv::calc;
using ::testing::ElementsAre;

namespace {

// Scans the application's top-level widgets and returns the first TCalcForm that is shown, or null
// when none is; the test calls it while the import runs and again after it ends.
TCalcForm* visibleForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TCalcForm*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

class TextImpWindow : public ImportFixture {};

}  // namespace

TEST_F(TextImpWindow, ShowsTheCallsReadAndNoCancel)
{
    layout("TESTPBX",
           {{"IDP1", 1},
            {"IDC1", "C"},
            {"EXTP", 2},
            {"EXTL", 3},
            {"CALLP", 6},
            {"CALLL", 10},
            {"IMPP", 17},
            {"IMPL", 4},
            {"INCP", 22},
            {"Incom", "I"}});
    ini("MAIN", "Language", "1");
    writeFile(collection + "tele.wrk", "C100 0662123456 1,5\nC100 0662123456 x   \nC100 0662123456 0    I\n");

    struct Seen {
        bool form = false, cancelVisible = true;
        QString title, outgoing, incoming, outgoingCaption;
    } seen;
    TextImpRequest r;
    r.showForm = true;
    r.sysId = 1;
    r.programFolder = bin;
    // Records the form's state only on the first monitor line that finds a visible form. Later
    // lines leave it unchanged, so the values checked are those seen early in the import.
    r.monitor = [&seen](const std::string&) {
        if (TCalcForm* f = visibleForm(); f && !seen.form) {
            seen.form = true;
            seen.cancelVisible = f->btnCancel->isVisible();
            seen.title = f->windowTitle();
            seen.outgoing = f->lblEst->text();
            seen.incoming = f->lblPast->text();
        }
    };
    TicketRecorder tickets;
    r.ticketPrinter = &tickets;

    // The expected 3 includes the record with the bad charge.
    EXPECT_EQ(TextImp(r), 3);
    EXPECT_TRUE(seen.form);
    EXPECT_FALSE(seen.cancelVisible);
    EXPECT_EQ(seen.title, QStringLiteral("Pricing"));
    EXPECT_EQ(seen.outgoing, QStringLiteral("2")) << "the counts of the import stay until a second has passed";
    EXPECT_EQ(seen.incoming, QStringLiteral("1"));
    // Once TextImp has returned, no TCalcForm is visible any more.
    EXPECT_EQ(visibleForm(), nullptr);
    // The charge "x" was reported and the call imported all the same.
    EXPECT_THAT(messages(), ElementsAre("SMDR error in call value field\n(Not a number.): x   "));
}

TEST_F(TextImpWindow, ImportCaptions)
{
    TCalcForm form(true, false, false, 1);
    form.startImport();
    EXPECT_EQ(form.lblEsTime->text(), QStringLiteral("Outgoing calls:"));
    EXPECT_EQ(form.lblPasTime->text(), QStringLiteral("Incoming calls:"));
    EXPECT_EQ(form.lblEst->text(), QStringLiteral("0"));
    EXPECT_TRUE(form.lblRec->text().isEmpty());
    form.setImportCounts(12, 3);
    form.setImportPosition(50, 200);
    form.setCaption("/route/site1/tele.wrk");
    EXPECT_EQ(form.lblEst->text(), QStringLiteral("12"));
    EXPECT_EQ(form.lblPast->text(), QStringLiteral("3"));
    // Position 50 of 200 sets the bar to a quarter of its maximum, whatever maximum the form has
    // chosen.
    EXPECT_EQ(form.PBarFelf->value() * 4, form.PBarFelf->maximum());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("/route/site1/tele.wrk"));
}

int main(int argc, char** argv)
{
    // The QApplication is built before any test runs, because every widget needs one.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
