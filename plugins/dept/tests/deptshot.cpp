// Pictures of the structure window and its dialogs for a person to look at: a site with a
// three-level tree of cost centres and units of every kind. Not a test; run it by hand:
//   deptshot <folder for the PNG files> [language 0..2]

#include "plugins/dept/ui/coparamdialog.h"
#include "plugins/dept/ui/csoportmain.h"
#include "plugins/dept/ui/csopparamdialog.h"
#include "plugins/dept/ui/extparamdialog.h"
#include "plugins/dept/ui/filldialog.h"
#include "plugins/dept/ui/relocationdialog.h"
#include "plugins/dept/ui/unitlistview.h"

#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <QAction>
#include <QApplication>
#include <QTreeWidget>

#include <cstdio>

using namespace klv::dept;

// Builds a throwaway site, opens the structure window and then each dialog in turn, and saves one
// PNG of each into the given folder. Returns 2 with a usage line when no folder is given.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: deptshot <folder> [language]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // atoi turns a missing or non-numeric language argument into 0.
    const int lang = argc > 2 ? std::atoi(argv[2]) : 0;
    // Everything lives in a temporary folder, and bin is handed straight to loadDeptSettings
    // instead of being set as the program folder.
    klv::testing::TempFolder tmp;
    const std::string bin = tmp.sub("bin");
    const std::string shared = tmp.sub("_data");
    const std::string site = tmp.sub("_data/SITE1");
    CHKDB_SYSDBF(shared.c_str());
    CHKDB_SZOLGDB(shared.c_str());
    CHKDB_MELLEK(site.c_str());
    CHKDB_CSOPORT(site.c_str(), "Központ", 1);
    CHKDB_PIN(site.c_str());
    CHKDB_PABX(site.c_str());
    CHKDB_COGRP(site.c_str(), "Központ", "", 1);
    CHKDB_GYUJTOK(site.c_str(), "gyujto.dbf", false);
    {
        klv::Database db(shared);
        db.exec(klv::layouts::createTableSql("user.db", klv::layouts::kUserDb));
        // Sys_ID 1 is the site that loadDeptSettings(1, …) reads below.
        db.exec(R"(INSERT INTO "sys.dbf" ("SysName", "Dir", "Nod", "Sys_ID", "ExtWatch") VALUES
                   ('Központ', 'SITE1', '01', 1, 30))");
        klv::Database s(site);
        // 100 > 110 > 111 gives the three-level tree, and 220 is stored with Aktiv 0.
        s.exec(R"(INSERT INTO "csoport.dbf" ("Kod", "Parent", "Nev", "Aktiv") VALUES
                  ('100', NULL, 'Igazgatóság', 1), ('110', '100', 'Titkárság', 1),
                  ('111', '110', 'Iktató', 1), ('200', NULL, 'Kereskedelem', 1),
                  ('210', '200', 'Belföldi értékesítés', 1), ('220', '200', 'Export', 0),
                  ('300', NULL, 'Műszaki osztály', 1))");
        // 1104 has two versions: the current one in 110 and an older one ending 2023-06-30 in 100.
        // The other extensions have one current row each, and 1103 has no LastCall.
        s.exec(R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Csoport", "ImpDij", "Cim1", "Cim2", "Fizmod", "Elof",
                  "LastCall", "Nod", "Valid") VALUES
                  ('1101', 'Kovács Anna', '110', 1, 'Fő utca 1.', 'I. em.', 'K', 0, date('now'), 1, '3000-01-01'),
                  ('1102', 'Szabó Péter', '110', 1.5, 'Fő utca 1.', 'I. em.', 'A', 500, date('now'), 1, '3000-01-01'),
                  ('1103', 'Tárgyaló', '110', 1, NULL, NULL, 'K', 0, NULL, 1, '3000-01-01'),
                  ('1104', 'Nagy Éva', '110', 1, 'Fő utca 1.', 'II. em.', 'C', 0, date('now'), 1, '3000-01-01'),
                  ('1104', 'Nagy Éva', '100', 1, 'Fő utca 1.', 'II. em.', 'C', 0, NULL, 1, '2023-06-30'),
                  ('1201', 'Tóth Gábor', '210', 1, NULL, NULL, 'K', 0, date('now'), 1, '3000-01-01'))");
        s.exec(R"(INSERT INTO "pinkod.dbf" ("Kod", "ID", "Nev", "Valid", "Nod") VALUES
                  ('4711', '110', 'Kovács Anna', '3000-01-01', 1))");
        // One trunk line in cost centre 110, current version.
        s.exec(R"(INSERT INTO "pabx4.dbf" ("Port", "Telszam", "Csop", "Imp", "TMin", "TMax", "levon", "Valid")
                  VALUES ('010000000001', '+36 1 234 5678', '110', 1, 30, 3600, 5, '3000-01-01'))");
    }
    DeptSettings settings = loadDeptSettings(1, lang, bin);

    TfrmCsoportMain window(settings);
    window.resize(900, 520);
    window.show();
    // Lets the window process its pending events before the tree is expanded and the first picture
    // is taken.
    QApplication::processEvents();
    window.tree()->expandAll();
    // Selects cost centre 110, which holds the extensions, the PIN code and the trunk line
    // inserted above.
    window.tree()->setCurrentItem(window.tree()->itemOf("110"));
    // The view actions are found by object name; each trigger is followed by processEvents so the
    // grab shows the changed view.
    window.findChild<QAction*>("mnuDet")->trigger();
    QApplication::processEvents();
    window.grab().save(out + "/structure-details.png");
    window.findChild<QAction*>("mnuBig")->trigger();
    QApplication::processEvents();
    window.grab().save(out + "/structure-icons.png");

    UnitDialogContext ctx = unitDialogContext(settings);
    TfrmExtParam ext(ctx, &window);
    // Opens the extension dialog on 1104, the unit with two versions.
    ext.setUnits({"1104"}, false, false);
    ext.show();
    QApplication::processEvents();
    ext.grab().save(out + "/extension-dialog.png");
    ext.hide();

    TfrmCoParam co(ctx, &window);
    co.setUnits({"110"}, true, false);
    co.show();
    QApplication::processEvents();
    co.grab().save(out + "/trunk-dialog.png");
    co.hide();

    TfrmCsopParam group(ctx, 1, "110", false, &window);
    group.show();
    QApplication::processEvents();
    group.grab().save(out + "/group-dialog.png");
    group.hide();

    // The relocation dialog for February 2023 in the all-units mode.
    TfrmEgysegAtrak relocation(lang, klv::Date{2023, 2, 1}, klv::Date{2023, 2, 28}, RelocationMode::AllUnits, &window);
    relocation.show();
    QApplication::processEvents();
    relocation.grab().save(out + "/relocation-dialog.png");
    relocation.hide();

    TfrmFill fill(lang, 1, UnitKind::Extensions, settings.siteDataPath, settings.sharedDataPath, &window);
    fill.show();
    QApplication::processEvents();
    fill.grab().save(out + "/fill-dialog.png");
    fill.hide();
    // Closes the main window; the dialogs above were created with it as their parent.
    window.reject();
    return 0;
}
