// The outputs of a query: its two workbooks, read back with xlrd, and the call-density picture
// with its workbook.

#include "platform/fs/paths.h"
#include "web/core/rights.h"
#include "web/tests/webfixture.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace klv;
using namespace klv::web;
using namespace klv::web::testing;

namespace {

// Every right bit the outputs need, admin included, so the one user sees both workbooks and the
// density picture.
constexpr int kAll = kRightDetails | kRightOutgoing | kRightIncoming | kRightAdmin;

// Each test starts with one user, extension 100 at site 0 and two outgoing calls in March 2024,
// already logged in.
class Outputs : public ::testing::Test {
protected:
    Outputs()
    {
        f.addUser("Admin", "admin", "pw", kAll);
        f.addExtension(0, "100", "Kiss Anna");
        // Call at 09:00 on the 5th, zone H1, value 12.5; the summary's 42.5 is this plus the
        // second call's 30.
        f.addCall(0, false,
                  {.ext = "100",
                   .date = {2024, 3, 5},
                   .start = 9 * 3600,
                   .dur = 125,
                   .called = "0612345",
                   .value = 12.5,
                   .dk = "H1"});
        // A second call on another day and in another zone, so the summary has two zone rows,
        // Local and Mobile, of one call each.
        f.addCall(0, false,
                  {.ext = "100",
                   .date = {2024, 3, 6},
                   .start = 10 * 3600,
                   .dur = 60,
                   .called = "0620999",
                   .value = 30,
                   .dk = "M1"});
        // The session id also names the files written under tmp, as sum<id>.xls, det<id>.xls and
        // busy<id>.png.
        id = f.login("admin", "pw");
    }
    WebFixture f;
    std::string id;
};

TEST_F(Outputs, TheWorkbooksHoldTheSummaryAndTheShownColumns)
{
    // The date and the charge zone change places, the area is hidden.
    Database data = f.data();
    data.execute("UPDATE \"wwwPref.db\" SET \"I1\" = 16, \"I16\" = 1, \"V10\" = 0");
    f.get("/unit.html", "sessid=" + id + "&rt=0");
    // xls=1 asks for the two workbooks, and ext limits the query to extension 100.
    f.query(id, 0, {2024, 3, 1}, {2024, 3, 31}, {{"xls", "1"}, {"ext", "100"}});
    const std::string page = f.get("/query.html", "sessid=" + id + "&rt=0").body;
    EXPECT_NE(page.find("tmp/det" + id + ".xls?sessid=" + id), std::string::npos);

    // readBook flattens a workbook into rows joined by newlines and cells joined by '|', which is
    // what these finds match against.
    const std::string sum = readBook(f.docDir + "tmp/sum" + id + ".xls");
    EXPECT_NE(sum.find("Kezdő időpont:|2024.03.01"), std::string::npos) << sum;
    EXPECT_NE(sum.find("Mellékek:|[100] Kiss Anna"), std::string::npos) << sum;
    EXPECT_NE(sum.find("Helyi hívás|1.0|"), std::string::npos) << sum;
    EXPECT_NE(sum.find("Mobil hívás|1.0|"), std::string::npos) << sum;
    // Two calls in all: one Local and one Mobile.
    EXPECT_NE(sum.find("Összesen|2.0|"), std::string::npos) << sum;
    EXPECT_NE(sum.find("|42.5"), std::string::npos) << sum;

    const std::string det = readBook(f.docDir + "tmp/det" + id + ".xls");
    const std::string head = det.substr(0, det.find('\n'));
    EXPECT_TRUE(head.starts_with("Mellék|Díjkörzet|Idő|Tartam|Hívott szám")) << head;
    EXPECT_TRUE(head.ends_with("|Dátum")) << head;
    EXPECT_EQ(head.find("Terület"), std::string::npos) << head;
    // The start time is a fraction of a day: 9 h / 24 h = 0.375.
    EXPECT_NE(det.find("[100] Kiss Anna|H1|0.375|"), std::string::npos) << det;
    EXPECT_NE(det.find("|12.5|"), std::string::npos) << det;

    // The detail workbook is served to its own session.
    EXPECT_EQ(f.get("/tmp/det" + id + ".xls", "sessid=" + id).status, 200);
}

TEST_F(Outputs, TheDensityPictureAndItsWorkbook)
{
    f.query(id, 0, {2024, 3, 1}, {2024, 3, 31}, {{"graph", "1"}});
    // A resolution of 3600 s buckets the calls by the hour.
    const WebResponse r = f.get("/busy.html", "sessid=" + id + "&resolution=3600");
    ASSERT_EQ(r.status, 200);
    EXPECT_NE(r.body.find("tmp/busy" + id + ".png?sessid=" + id), std::string::npos);
    const QImage picture(QString::fromStdString(f.docDir + "tmp/busy" + id + ".png"));
    ASSERT_EQ(picture.size(), QSize(640, 480));
    const std::string counts = readBook(f.docDir + "tmp/busy" + id + ".xls");
    // Row 0.375 is the 09:00 bucket; after it comes one column per day from the 1st, so the 5th
    // day's column holds the one call.
    EXPECT_NE(counts.find("\n0.375|0.0|0.0|0.0|0.0|1.0|"), std::string::npos) << "09:00 of the fifth day: " << counts;
    const WebResponse refused = f.get("/busy.html", "sessid=" + id + "&resolution=30");
    EXPECT_NE(refused.body.find("Hiba"), std::string::npos) << "a resolution finer than a minute is refused";
    EXPECT_EQ(refused.status, 500) << "and the answer's status says the page failed";

    f.get("/query.html", "sessid=" + id + "&rt=0");  // the result seen, a new query may start
    // From 1 February to 31 March is 60 days, more than the 31 a density workbook allows.
    f.query(id, 0, {2024, 2, 1}, {2024, 3, 31});
    const WebResponse wide = f.get("/busy.html", "sessid=" + id);
    EXPECT_EQ(wide.body.find("busyxls"), std::string::npos) << "no workbook over 31 days";
    EXPECT_FALSE(paths::fileExists(f.docDir + "tmp/busy" + id + ".xls"));
}

}  // namespace
