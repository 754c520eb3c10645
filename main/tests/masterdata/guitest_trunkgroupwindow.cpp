// The trunk-group window as its user works it: the tree with port counts, a new group through its
// dialog, groups and ports dragged and dropped, a group refused below itself, delete only of an
// empty leaf, the port search, and a group file with a loop refused on import.
// scripts/screenshots.sh saves the window as a picture.
#include "main/tests/masterdata/masterdatawindowtest.h"

#include "main/ui/masterdata/trunkgroupdialog.h"
#include "main/ui/masterdata/trunkgroupwindow.h"

#include "dbstru/klvdbstru.h"
#include "platform/fs/filecontent.h"
#include "platform/gui/numedit.h"
#include "testsupport/gui/dragdrop.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/rights.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include <cstdlib>

namespace {

using klv::TfrmCoGroup;

// Fixture: two packages, the group Kimenő under the site node, and its child Mobil. Port 010001
// has an expired version and a current version. Port 010002's number holds "_", and port 010003
// has no group.
class TrunkGroupWindow : public mdtest::MasterDataWindowTest {
protected:
    TrunkGroupWindow()
    {
        klv::Database shared(data);
        shared.execute(R"(INSERT INTO "szolg.db" ("SZ_AZON", "SZ_NEV") VALUES (1, 'Alap'), (2, 'Üzleti'))");
        klv::Database site(settings().SiteDataPath);
        // A parent of 0 hangs a group under the site node, which the tests treat as group 0.
        site.execute(R"(INSERT INTO "cogrp.db" ("id", "parent", "name", "id_szolg") VALUES (1, 0, 'Kimenő', 1),
                        (2, 1, 'Mobil', 1))");
        // Port 010003 has a NULL group, so it is counted under the site node, which gives " (1)"
        // in the first tree check.
        site.execute(R"(INSERT INTO "pabx4.dbf" ("Port", "Telszam", "Imp", "TMin", "TMax", "levon", "Elofiz", "GRP",
                        "Valid") VALUES ('010001', '1234', 1, 0, 3600, 5, 100, 1, '2024-01-31'),
                        ('010001', '1234', 1, 0, 3600, 5, 150, 1, '3000-01-01'),
                        ('010002', '5_678', 0, 10, 600, 0, 0, 1, '3000-01-01'),
                        ('010003', '9999', 0, 0, 600, 0, 0, NULL, '3000-01-01'))");
    }

    // Where a drag is let go on a group: on its label.
    static QPoint groupLabel(TfrmCoGroup& w, int id)
    {
        // Scrolls the item into view first, so the point lies on a visible row: 8 px into the
        // label, at its vertical centre. A missing group fails the check and gives an empty point.
        QTreeWidgetItem* item = w.groupItem(id);
        EXPECT_NE(item, nullptr) << id;
        if (!item)
            return {};
        w.TreeView1->scrollToItem(item);
        const QRect row = w.TreeView1->visualItemRect(item);
        return {row.left() + 8, row.center().y()};
    }

    // A group dragged as a person does: pressed on in the tree, then let go at the point.
    static input::DropAnswer dragGroup(TfrmCoGroup& w, int id, QPoint to)
    {
        // Clicking first makes the group current, and dragData builds the drag payload from that
        // selection.
        QTest::mouseClick(w.TreeView1->viewport(), Qt::LeftButton, {}, groupLabel(w, id));
        return input::dragAndDrop(w.TreeView1->viewport(), *input::dragData(w.TreeView1), to);
    }

    // Column 0 texts in the iterator's order: each parent comes before its children, so the site
    // node comes first.
    std::vector<std::string> nodeTexts(TfrmCoGroup& w)
    {
        std::vector<std::string> out;
        QTreeWidgetItemIterator it(w.TreeView1);
        for (; *it; ++it)
            out.push_back((*it)->text(0).toStdString());
        return out;
    }
};

TEST_F(TrunkGroupWindow, TreeGroupsAndPortsMovedAndRefusedWhereTheyMust)
{
    TfrmCoGroup w(settings(), mainForm->tableTransfer(), klvtest::granted<klv::rights::CoGroup>(), mainForm.get());
    input::showActive(w);
    const std::string site = settings().CurSysName;
    // Before a group is opened, Kimenő shows 3: both versions of 010001 plus 010002.
    EXPECT_THAT(nodeTexts(w), ::testing::ElementsAre(site + " (1)", "Kimenő (3)", "Mobil (0)"))
        << "a port with an older version counts twice until its group is listed";
    ASSERT_EQ(w.selectedGroup(), 0);
    w.TreeView1->setCurrentItem(w.groupItem(1));
    // Once its ports are listed, 010001 counts once, so the label drops to 2.
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(w.groupItem(1)->text(0).toStdString(), "Kimenő (2)");
    // View 3 shows one column per field: "Mért" for 010001, whose Imp is 1, and 0:00:10 for
    // 010002's TMin of 10 seconds.
    input::chooseRow(w.cbView, 3);
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(0), "010001");
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(2), "Mért");
    EXPECT_EQ(w.ListView1->topLevelItem(1)->text(3), "0:00:10");
    input::chooseRow(w.cbView, 2);
    // View 2 shows each port as "[port] number".
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(0), "[010001] 1234");

    // A group never goes below its own descendant; a drop on a group's label makes a child.
    EXPECT_TRUE(dragGroup(w, 1, groupLabel(w, 2)).dropped);
    EXPECT_THAT(notifier.texts(), ::testing::ElementsAre(::testing::StartsWith("Egy csoport nem kerülhet")));
    notifier.clear();
    EXPECT_EQ(one(settings().SiteDataPath, R"(SELECT "parent" FROM "cogrp.db" WHERE "id" = 1)"), "0");
    EXPECT_FALSE(dragGroup(w, 2, groupLabel(w, 2)).moved) << "not on itself";
    // Below the last group: a top group.
    const QPoint belowGroups(10, w.TreeView1->viewport()->height() - 4);
    EXPECT_TRUE(dragGroup(w, 2, belowGroups).dropped);
    EXPECT_EQ(one(settings().SiteDataPath, R"(SELECT "parent" FROM "cogrp.db" WHERE "id" = 2)"), "-1");

    // Ports dropped on a group take every version with them.
    QTest::mouseClick(w.TreeView1->viewport(), Qt::LeftButton, {}, groupLabel(w, 1));
    ASSERT_EQ(w.selectedGroup(), 1);
    QTreeWidgetItem* port = w.ListView1->topLevelItem(0);
    ASSERT_EQ(port->text(0), "[010001] 1234");
    // Pressing on the port row selects it, so the drag carries 010001.
    QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, w.ListView1->visualItemRect(port).center());
    const auto ports = input::dragData(w.ListView1);
    // Ports dropped on empty space are not moved. They only go onto a group.
    EXPECT_FALSE(input::dragAndDrop(w.TreeView1->viewport(), *ports, belowGroups).moved) << "ports go onto a group";
    EXPECT_TRUE(input::dragAndDrop(w.TreeView1->viewport(), *ports, groupLabel(w, 2)).dropped);
    // Two rows are moved, the expired version of 010001 and its current one, and Kimenő is left
    // with only 010002.
    EXPECT_EQ(one(settings().SiteDataPath, R"(SELECT COUNT(*) FROM "pabx4.dbf" WHERE "GRP" = 2)"), "2");
    EXPECT_EQ(w.groupItem(1)->text(0).toStdString(), "Kimenő (1)");

    // Keys dragged from another window's list are not taken.
    TfrmCoGroup other(settings(), mainForm->tableTransfer(), klvtest::granted<klv::rights::CoGroup>(), mainForm.get());
    input::showActive(other);
    QTest::mouseClick(other.TreeView1->viewport(), Qt::LeftButton, {}, groupLabel(other, 1));
    QTest::mouseClick(other.ListView1->viewport(), Qt::LeftButton, {},
                      other.ListView1->visualItemRect(other.ListView1->topLevelItem(0)).center());
    const auto foreign = input::dragData(other.ListView1);
    EXPECT_FALSE(input::dragAndDrop(w.TreeView1->viewport(), *foreign, groupLabel(w, 2)).entered);
    // The first window is activated again, because the focus checks below act on the active
    // window.
    other.close();
    input::showActive(w);

    // Only an empty leaf can go.
    w.TreeView1->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(w.side(), TfrmCoGroup::Side::Tree);
    w.TreeView1->setCurrentItem(w.groupItem(1));
    // Group 1 has no child left after Mobil moved, but it still holds 010002.
    EXPECT_FALSE(w.findChild<QAction*>("mnuDel")->isEnabled());
    w.TreeView1->setCurrentItem(w.groupItem(0));
    EXPECT_FALSE(w.findChild<QAction*>("mnuDel")->isEnabled()) << "group 0 has a child and a port";

    // The search finds the text as typed: "_" is no wildcard.
    w.ed_find->setText("5_6");
    w.btnFind->click();
    EXPECT_EQ(w.selectedGroup(), 1);
    ASSERT_EQ(w.selectedPorts().size(), 1u);
    EXPECT_EQ(w.selectedPorts()[0], "010002");
    w.ed_find->clear();
    // Return in the edit runs the same search as the button, and a text found nowhere gives one
    // message.
    QTest::keyClicks(w.ed_find, "nincs");
    QTest::keyClick(w.ed_find, Qt::Key_Return);
    EXPECT_THAT(notifier.texts(), ::testing::ElementsAre("Nincs ilyen egység: nincs"));
}

TEST_F(TrunkGroupWindow, NewGroupThroughItsDialogAndATopGroupSetsTheSitePackage)
{
    TfrmCoGroup w(settings(), mainForm->tableTransfer(), klvtest::granted<klv::rights::CoGroup>(), mainForm.get());
    input::showActive(w);
    // Group 2 is current and the tree has focus, so "New" makes a group and proposes Mobil as its
    // parent.
    w.TreeView1->setCurrentItem(w.groupItem(2));
    w.TreeView1->setFocus(Qt::MouseFocusReason);
    shelltest::ModalScript modals;
    modals.then([](QDialog* d) {
        auto* dialog = static_cast<klv::TfrmCoGrpName*>(d);
        // Ids 1 and 2 are taken, so 3 is proposed.
        EXPECT_EQ(dialog->ed_id->text(), "3");
        EXPECT_EQ(dialog->cbParent->currentText(), "Mobil");
        input::retype(dialog->ed_id, "2");
        // The id of an existing group keeps Ok off until a free id is typed again.
        EXPECT_FALSE(dialog->btnOk->isEnabled()) << "another group's id";
        input::retype(dialog->ed_id, "3");
        dialog->ed_name->setText("Új");
        // Below itself: Ok goes off; back to the top, it comes on again.
        dialog->cbParent->setCurrentIndex(dialog->cbParent->findText("---"));
        dialog->cbSzolg->setCurrentIndex(dialog->cbSzolg->findText("Üzleti"));
        dialog->btnOk->click();
    });
    // The action opens the dialog modally, and the script above answers it before trigger returns.
    w.findChild<QAction*>("mnuNew")->trigger();
    EXPECT_EQ(modals.seen().size(), 1u);
    EXPECT_EQ(one(settings().SiteDataPath, R"(SELECT "parent" || '/' || "id_szolg" FROM "cogrp.db" WHERE "id" = 3)"),
              "-1/2");
    EXPECT_EQ(w.selectedGroup(), 3);
    // A top group with package 2 also makes 2 the site's default package, in the settings and in
    // SYS.DBF alike.
    EXPECT_EQ(settings().SysDefSzolg, 2);
    EXPECT_EQ(one(data, R"(SELECT "DefSzolg" FROM "SYS.DBF" WHERE "Sys_ID" = )" + std::to_string(settings().SysID)),
              "2");

    // A dialog on the existing group 1. Its child Mobil cannot be its parent, while the top can.
    klv::TfrmCoGrpName existing(settings(), false, 1, std::nullopt, klvtest::granted<klv::rights::CoGroup>(), &w);
    existing.cbParent->setCurrentIndex(existing.cbParent->findText("Mobil"));
    EXPECT_FALSE(existing.btnOk->isEnabled()) << "its own descendant as parent";
    existing.cbParent->setCurrentIndex(existing.cbParent->findText("---"));
    EXPECT_TRUE(existing.btnOk->isEnabled());
}

TEST_F(TrunkGroupWindow, AStoredPrefixThatTheListLacksIsKeptByOk)
{
    CHKDB_PRIMER(data.c_str());
    // The prefix list holds only "1" and "96".
    klv::Database(data).execute(R"(INSERT INTO "primer.db" ("Prk") VALUES ('1'), ('96'))");
    klv::Database site(settings().SiteDataPath);
    // As the site localisation writes it: "06" + the area code, which primer.db does not list.
    site.execute(R"(UPDATE "cogrp.db" SET "prk" = '061' WHERE "id" = 2)");
    const auto prefix = [&] { return one(settings().SiteDataPath, R"(SELECT "prk" FROM "cogrp.db" WHERE "id" = 2)"); };
    {
        // Each dialog lives in its own block, so it is gone before the table is read.
        klv::TfrmCoGrpName dialog(settings(), false, 2, std::nullopt, klvtest::granted<klv::rights::CoGroup>(),
                                  nullptr);
        EXPECT_EQ(dialog.cbPrk->currentText(), "061") << "shown as stored";
        // The prefix is shown as stored, and Ok without a change writes it back as it was.
        dialog.btnOk->click();
    }
    EXPECT_EQ(prefix(), "061") << "Ok without a change keeps the prefix";
    {
        klv::TfrmCoGrpName dialog(settings(), false, 2, std::nullopt, klvtest::granted<klv::rights::CoGroup>(),
                                  nullptr);
        // Choosing a listed prefix replaces the stored one.
        dialog.cbPrk->setCurrentIndex(dialog.cbPrk->findText("96"));
        dialog.btnOk->click();
    }
    EXPECT_EQ(prefix(), "96") << "another one chosen replaces it";
    {
        klv::TfrmCoGrpName dialog(settings(), false, 2, std::nullopt, klvtest::granted<klv::rights::CoGroup>(),
                                  nullptr);
        // The stored "96" is listed, so the combo holds only the two listed prefixes.
        EXPECT_EQ(dialog.cbPrk->count(), 2) << "a listed prefix adds nothing to the list";
        // The limits are whole numbers: a decimal is refused with a word, never dropped.
        dialog.edHLimMin->clear();
        const QString decimal = dialog.edHLimMin->decimalChar();
        // The decimal key is refused as it is typed. The message quotes the text up to it, "1" and
        // the decimal character, and the field ends up holding "15".
        QTest::keyClicks(dialog.edHLimMin, "1" + decimal + "5");
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.edHLimMin->text(), "15");
        ASSERT_FALSE(notifier.texts().empty());
        EXPECT_EQ(notifier.texts().back(), "Ez a mező csak egész számot fogad el: 1" + decimal.toStdString());
    }
}

TEST_F(TrunkGroupWindow, AGroupFileWithALoopIsRefusedOnImport)
{
    TfrmCoGroup w(settings(), mainForm->tableTransfer(), klvtest::granted<klv::rights::CoGroup>(), mainForm.get());
    input::showActive(w);
    const std::string file = tmp.path() + "cogrp.txt";
    // In this file group 1's parent is 2 and group 2's parent is 1, so the two form a loop. Rows
    // end in CRLF after a header line.
    ASSERT_TRUE(klv::writeFileAtomic(file, "id;parent;name\r\n0;-1;Gyökér\r\n1;2;A\r\n2;1;B\r\n"));
    // The file chooser is replaced so the import reads this file without a dialog.
    mainForm->tableTransfer().ChooseFile = [&](const std::string&, bool) { return std::optional<std::string>(file); };
    // The text the import asks for is answered with ";", which is the file's separator.
    notifier.queueText(";");
    w.TreeView1->setFocus(Qt::MouseFocusReason);
    w.findChild<QAction*>("mnuImport")->trigger();
    ASSERT_EQ(notifier.texts().size(), 1u);
    EXPECT_EQ(notifier.texts()[0], "Egy csoport nem kerülhet a saját ága alá: 1, 2");
    // A refused import leaves the table with as many rows as before it.
    EXPECT_EQ(one(settings().SiteDataPath, R"(SELECT COUNT(*) FROM "cogrp.db")"), "3") << "the table as it was";

    // The same ids in a chain, 0 over 1 over 2, import without a message.
    ASSERT_TRUE(klv::writeFileAtomic(file, "id;parent;name\r\n0;-1;Gyökér\r\n1;0;A\r\n2;1;B\r\n"));
    notifier.queueText(";");
    w.findChild<QAction*>("mnuImport")->trigger();
    // The table now holds the file's three groups, in the order Gyökér, A, B.
    EXPECT_EQ(one(settings().SiteDataPath, R"(SELECT group_concat("name") FROM "cogrp.db")"), "Gyökér,A,B");
    // The rebuilt tree keeps the file's chain: group 2 sits two levels below the top item, and its
    // id is held in UserRole.
    EXPECT_EQ(w.TreeView1->topLevelItem(0)->child(0)->child(0)->data(0, Qt::UserRole).toInt(), 2);
}

// A picture for a person to look at, not a test: scripts/screenshots.sh runs it.
TEST_F(TrunkGroupWindow, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    TfrmCoGroup w(settings(), mainForm->tableTransfer(), klvtest::granted<klv::rights::CoGroup>(), mainForm.get());
    // A fixed size, so each run gives a picture of the same dimensions.
    w.resize(760, 400);
    input::showActive(w);
    w.TreeView1->expandAll();
    w.TreeView1->setCurrentItem(w.groupItem(1));
    input::chooseRow(w.cbView, 3);
    QApplication::processEvents();
    klv::testing::saveScreenshot(w, "trunkgroups.png");
}

}  // namespace

SHELLTEST_MAIN()
