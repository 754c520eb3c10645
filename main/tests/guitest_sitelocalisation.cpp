// The site localisation: a legible map whose every area label can be clicked, the places of the
// clicked area, and what Ok writes into the site record and the top trunk groups.
// scripts/screenshots.sh saves the window as a picture.
#include "shelltesting.h"

#include "main/core/masterdata/localisation.h"
#include "main/ui/masterdata/areamap.h"
#include "main/ui/masterdata/sitelocalisationdialog.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/rights.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>

namespace {

using klv::Database;
using klv::TfrmHon;
using shelltest::ShellTest;

class Localisation : public ShellTest {
protected:
    Localisation()
    {
        // Runs before the clear on the next line, so each test's notifier.texts() holds only the
        // messages its own steps raise.
        startAtFirstSite();
        notifier.clear();
        Database shared(data);
        shared.execute(R"(INSERT INTO "szolg.db" ("SZ_AZON", "SZ_NEV", "SZ_KOD") VALUES (1, 'Alap csomag', 'A'),
                          (2, 'Üzleti csomag', 'U'))");
        shared.execute(R"(INSERT INTO "helynev.db" ("Hely_ID", "Hely") VALUES (10, 'Győr'), (11, 'Mosonmagyaróvár'),
                          (20, 'Budapest'))");
        // Area 96 has two rows for Győr (10) and one for Mosonmagyaróvár (11), and area 1 has one
        // for Budapest (20). No rows name areas 62 or 99, and the tests for areas without places
        // rely on that.
        shared.execute(R"(INSERT INTO "kodbelf.db" ("KORZET", "TOL", "HELY_ID") VALUES ('96', '300000', 10),
                          ('96', '400000', 10), ('96', '200000', 11), ('1', '1000000', 20))");
        Database site(mainForm->settings().SiteDataPath);
        // A lower group (parent 0) with its own prefix 0622 and package 7. Ok must leave it as it
        // is while it rewrites the top group (parent -1).
        site.execute(R"(INSERT INTO "cogrp.db" ("id", "parent", "name", "id_szolg", "prk") VALUES
                        (5, 0, 'Alcsoport', 7, '0622'))");
        // Makes package 2, "Üzleti csomag", the one the dialog preselects.
        mainForm->settings().SysDefSzolg = 2;
    }

    // Reads one column of the current site's SYS.DBF row, chosen by settings().SysID. The column
    // name goes through quoteIdent before it is put into the statement.
    std::string siteField(const std::string& column)
    {
        return one(data,
                   "SELECT " + klv::quoteIdent(column) + R"( FROM "SYS.DBF" WHERE "Sys_ID" = )"
                       + std::to_string(mainForm->settings().SysID));
    }
};

TEST_F(Localisation, EveryAreaLabelIsLegibleAndClickable)
{
    TfrmHon w(mainForm->settings(), mainForm->session(), klvtest::granted<klv::rights::Hon>(), mainForm.get());
    // The label checks run at both the preferred and the minimum size of the map.
    for (const QSize size : {w.imgMap->sizeHint(), w.imgMap->minimumSizeHint()}) {
        w.imgMap->resize(size);
        const auto& labels = w.imgMap->labels();
        // With j starting at i + 1, each pair of the 54 labels is compared once: 54·53/2 = 1431
        // overlap checks per size.
        ASSERT_EQ(labels.size(), 54u);
        for (size_t i = 0; i < labels.size(); ++i) {
            const QRect a = labels[i]->geometry();
            EXPECT_TRUE(w.imgMap->rect().contains(a)) << labels[i]->text().toStdString();
            EXPECT_GE(a.width(), labels[i]->fontMetrics().horizontalAdvance(labels[i]->text()))
                << "the whole caption shows: " << labels[i]->text().toStdString();
            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(a.intersects(labels[j]->geometry()))
                    << labels[i]->text().toStdString() << " covers " << labels[j]->text().toStdString();
        }
    }
    // The object name is "L" followed by the area number. L96 is the label that label(96) clicks
    // below.
    const klv::AreaLabel* gyor = w.imgMap->findChild<klv::AreaLabel*>("L96");
    ASSERT_NE(gyor, nullptr);
    EXPECT_EQ(gyor->text(), "Győr");
    EXPECT_EQ(gyor->toolTip(), "Győr (0696)");
    EXPECT_EQ(gyor->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(w.imgMap->label(1)->toolTip(), "Budapest (061)");
    EXPECT_EQ(w.imgMap->label(22)->toolTip(), "Székesfehérvár (0622)");
    EXPECT_EQ(w.imgMap->toolTip(), "Kattintson a telepítési körzetre");

    // Only a click on an area makes Ok possible; a package alone does not.
    EXPECT_FALSE(w.btnOk->isEnabled());
    EXPECT_EQ(w.cbCsomag->currentText(), "Üzleti csomag");
    // Index 0 is "Alap csomag" (SZ_AZON 1); choosing a package alone still leaves Ok disabled.
    w.cbCsomag->setCurrentIndex(0);
    EXPECT_FALSE(w.btnOk->isEnabled());
    // The place list stays hidden until an area has been clicked.
    EXPECT_FALSE(w.cbHely->isVisibleTo(&w));
    QTest::mouseClick(w.imgMap->label(96), Qt::LeftButton);
    EXPECT_TRUE(w.btnOk->isEnabled());
    EXPECT_TRUE(w.cbHely->isVisibleTo(&w));
    // Győr has two rows for area 96 but is listed once; Mosonmagyaróvár follows it at index 1.
    ASSERT_EQ(w.cbHely->count(), 2) << "each place of the area once";
    EXPECT_EQ(w.cbHely->itemText(0), "Győr");
}

TEST_F(Localisation, OkWritesTheSiteAndItsTopTrunkGroups)
{
    TfrmHon w(mainForm->settings(), mainForm->session(), klvtest::granted<klv::rights::Hon>(), mainForm.get());
    // Area 96, then place index 1 (Mosonmagyaróvár, Hely_ID 11), then package index 0 (SZ_AZON 1).
    QTest::mouseClick(w.imgMap->label(96), Qt::LeftButton);
    w.cbHely->setCurrentIndex(1);
    w.cbCsomag->setCurrentIndex(0);
    w.btnOk->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // PRK gets the area's caption rather than the chosen place. CITY gets the Hely_ID 11 as text,
    // and DefSzolg gets the package id, which the settings take over too.
    EXPECT_EQ(siteField("PRK"), "Győr");
    EXPECT_EQ(siteField("DefKorz"), "96");
    EXPECT_EQ(siteField("CITY"), "11");
    EXPECT_EQ(siteField("DefSzolg"), "1");
    EXPECT_EQ(mainForm->settings().SysDefSzolg, 1);
    const std::string site = mainForm->settings().SiteDataPath;
    // The top group takes the area's prefix 0696, the one its tooltip shows, together with the
    // chosen package.
    EXPECT_EQ(one(site, R"(SELECT "prk" || '/' || "id_szolg" FROM "cogrp.db" WHERE "parent" = -1)"), "0696/1");
    EXPECT_EQ(one(site, R"(SELECT "prk" || '/' || "id_szolg" FROM "cogrp.db" WHERE "id" = 5)"), "0622/7")
        << "lower groups keep their own";
    EXPECT_EQ(one(data, R"(SELECT EVT FROM "log.db" ORDER BY rowid DESC LIMIT 1)"), "Honosit:Győr");

    // Budapest: area 1, prefix 061.
    TfrmHon again(mainForm->settings(), mainForm->session(), klvtest::granted<klv::rights::Hon>(), mainForm.get());
    // A new dialog shows the stored area and place before any click.
    EXPECT_EQ(again.lblKorzn->text(), "Győr");
    EXPECT_EQ(again.lblHelyn->text(), "Mosonmagyaróvár");
    // Only the area is clicked; Budapest has a single place. DefKorz becomes 1, PRK becomes "Bp."
    // and the top prefix becomes 061.
    QTest::mouseClick(again.imgMap->label(1), Qt::LeftButton);
    again.btnOk->click();
    EXPECT_EQ(siteField("DefKorz"), "1");
    EXPECT_EQ(siteField("PRK"), "Bp.");
    EXPECT_EQ(one(site, R"(SELECT "prk" FROM "cogrp.db" WHERE "parent" = -1)"), "061");
}

TEST_F(Localisation, AnAreaWithoutPlacesSaysWhatIsMissingAndWritesNothing)
{
    TfrmHon w(mainForm->settings(), mainForm->session(), klvtest::granted<klv::rights::Hon>(), mainForm.get());
    // Area 62 has no kodbelf rows, so the place list stays empty and Ok refuses.
    QTest::mouseClick(w.imgMap->label(62), Qt::LeftButton);
    EXPECT_EQ(w.cbHely->count(), 0);
    w.btnOk->click();
    EXPECT_EQ(notifier.texts(),
              std::vector<std::string>{"A választott körzethez nincs helység felvéve a helységek között."});
    EXPECT_NE(w.result(), QDialog::Accepted) << "the window stays for another choice";
    // DefKorz still holds the value the first-run site started with.
    EXPECT_EQ(siteField("DefKorz"), "1") << "the first-run site's area stays";
}

TEST_F(Localisation, WithoutPackagesItSaysSo)
{
    // The packages are deleted before the dialog is built, so the combo opens empty and only its
    // placeholder shows.
    Database(data).execute(R"(DELETE FROM "szolg.db")");
    TfrmHon w(mainForm->settings(), mainForm->session(), klvtest::granted<klv::rights::Hon>(), mainForm.get());
    EXPECT_EQ(w.cbCsomag->count(), 0);
    EXPECT_EQ(w.cbCsomag->placeholderText(), "(nincs csomag)");
    QTest::mouseClick(w.imgMap->label(96), Qt::LeftButton);
    w.btnOk->click();
    EXPECT_EQ(notifier.texts(),
              std::vector<std::string>{"Nincs szolgáltatói csomag: előbb a díjtáblákban vegye fel a csomagokat."});
    EXPECT_EQ(siteField("DefKorz"), "1");
}

TEST_F(Localisation, FromTheMenu)
{
    const std::string site = mainForm->settings().SiteDataPath;
    // A snapshot of the top group's prefix and package, to show that the cancelled run changed
    // neither.
    const std::string before = one(site, R"(SELECT "prk" || '/' || "id_szolg" FROM "cogrp.db" WHERE "parent" = -1)");
    shelltest::ModalScript modals;
    // The script handles the dialog the menu action opens modally. Since Ok leaves it open, the
    // script closes it with reject itself.
    modals.then([](QDialog* d) {
        auto* w = static_cast<TfrmHon*>(d);
        QTest::mouseClick(w->imgMap->label(99), Qt::LeftButton);
        w->btnOk->click();  // says that the area has no places, and stays
        w->reject();
    });
    mainForm->action("mnuHon")->trigger();
    EXPECT_EQ(modals.seen(), std::vector<std::string>{"frmHon"});
    EXPECT_EQ(one(site, R"(SELECT "prk" || '/' || "id_szolg" FROM "cogrp.db" WHERE "parent" = -1)"), before)
        << "Sopron has no places here: nothing written";
    EXPECT_EQ(notifier.texts(),
              std::vector<std::string>{"A választott körzethez nincs helység felvéve a helységek között."});
    // The main window is no longer busy once the menu action has returned.
    EXPECT_FALSE(mainForm->Busy);
}

// A picture for a person to look at, not a test: scripts/screenshots.sh runs it.
TEST_F(Localisation, DISABLED_Screenshot)
{
    // GoogleTest skips DISABLED_ tests unless asked to run them explicitly.
    KLV_SCREENSHOTS_ONLY();
    TfrmHon w(mainForm->settings(), mainForm->session(), klvtest::granted<klv::rights::Hon>(), mainForm.get());
    w.show();
    // The area is clicked before the picture is taken, so the picture includes the place list.
    QTest::mouseClick(w.imgMap->label(96), Qt::LeftButton);
    klv::testing::saveScreenshot(w, "hon.png");
}

}  // namespace

SHELLTEST_MAIN()
