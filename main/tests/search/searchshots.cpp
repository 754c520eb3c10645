// Screenshots of the global search, called-number statistics and hotel windows for a person to
// look at (not a test). The PNG files go into the folder named by KLV_SHOTS (default: the current
// folder).
#include "main/tests/listwindowtesting.h"

#include "main/ui/calledstats/calledwindow.h"
#include "main/ui/calledstats/trunkexclusiondialog.h"
#include "main/ui/hotel/hotelwindow.h"
#include "main/ui/search/globalsearchwindow.h"

#include "common/clock.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>

namespace {

using klv::Date;
using liststest::Call;
using liststest::hms;

// Waits 100 ms so that the window is painted, then saves a picture of it into KLV_SHOTS, or into
// the current folder when the variable is unset or empty. A file that cannot be written is
// recorded as a failure, and the remaining pictures are still taken. The path is printed for the
// caller.
void shoot(QWidget& w, const char* name)
{
    QTest::qWait(100);
    const char* env = std::getenv("KLV_SHOTS");
    std::string folder = env && *env ? env : ".";
    // The folder is never empty here, since an empty variable falls back to ".", so back() is
    // always valid.
    if (folder.back() != '/')
        folder += '/';
    const std::string path = folder + name;
    if (!w.grab().save(QString::fromStdString(path)))
        ADD_FAILURE() << "cannot write " << path;
    std::printf("%s\n", path.c_str());
}

class SearchShots : public liststest::ListWindowTest {};

TEST_F(SearchShots, Windows)
{
    // A fixed clock keeps the dates shown the same on every run. It is released at the end.
    klv::Clock::setNow(klv::DateTime{{2005, 3, 10}, klv::Time::fromHms(12, 0, 0)});
    addTrunk("T01", 1, "1", 1, 0, "4561100");
    addTrunk("T02", 2, "", 1, 0, "4561200");
    CHKDB_HOTEL(site.c_str());
    {
        klv::Database db(site);
        db.execute("INSERT INTO \"CSOPORT.DBF\" (Kod, Nev, Parent) VALUES ('K1', 'Értékesítés', '------')");
        const char* names[] = {"Kovács Anna", "Nagy Péter", "Szabó Éva"};
        for (int i = 0; i < 3; ++i)
            db.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev, Valid, SAP) VALUES (:m, :n, '3000-01-01', :s)",
                       {{"m", std::to_string(201 + i)}, {"n", names[i]}, {"s", std::to_string(101 + i)}});
        const char* numbers[] = {"2345678", "06301234567", "0612345678", "3456789", "0049301234"};
        // Forty calls spread over three extensions, five numbers and two trunks, with growing
        // durations and values, so that the grid has varied rows.
        for (int n = 0; n < 40; ++n)
            db.execute("INSERT INTO \"gyujto.dbf\" (EXT, DDATE, START, DUR, CALLED, CO, N_VAL, EXTCLASS, OFFICIAL) "
                       "VALUES (:e, '2005-03-10', 100, :d, :c, :co, :v, 'K1', 'I')",
                       {{"e", std::to_string(201 + n % 3)},
                        {"d", 30 + n * 17},
                        {"c", std::string(numbers[n % 5])},
                        {"co", std::string(n % 2 ? "T01" : "T02")},
                        {"v", 12.5 + n}});
        db.execute("INSERT INTO \"UGYFEL.DBF\" (TELSZAM, NEV, TIP) VALUES ('06301234567', 'Mobil szolgáltató', 1)");
        db.execute("INSERT INTO \"hotel13.db\" (Szoba, Check_In, Check_Out) VALUES ('101', '2005-03-08 14:00:00', "
                   "'2005-03-12 10:00:00'), ('102', '2005-03-15 14:00:00', '2005-03-18 10:00:00'), ('103', "
                   "'2005-03-01 14:00:00', '2005-03-03 10:00:00')");
    }

    klv::TGlobalForm global(settings);
    global.show();
    for (const char* n : {"0630", "0612345"}) {
        global.findChild<QLineEdit*>("edCalled")->setText(n);
        global.findChild<QPushButton*>("btnAddCalled")->click();
    }
    global.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(1);
    shoot(global, "globalsearch-numbers.png");
    global.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(2);
    shoot(global, "globalsearch-period.png");

    klv::Tfrm_called called(settings);
    called.show();
    shoot(called, "callednumbers.png");
    called.exclusionDialog().show();
    shoot(called.exclusionDialog(), "trunkexclusion.png");
    called.exclusionDialog().hide();

    klv::THotelForm hotel(settings);
    hotel.show();
    // Setting the current row alone does not fill the stay's fields, so the click handler is
    // called directly before the picture.
    hotel.findChild<QListWidget*>("lbRooms")->setCurrentRow(1);
    hotel.lbRoomsClick();
    shoot(hotel, "hotel.png");
    klv::Clock::setNow(std::nullopt);
}

}  // namespace

LISTS_GUI_MAIN()
