// Screenshots of the mobile windows for a person to look at (not a test): the import window
// during a bill's import, at the end of one and at the end of one that could file nothing, the
// device register and the mobile list on two of its tabs. The PNG files go into the folder named
// by KLV_SHOTS (default: the current folder).
#include "main/tests/mobile/mobilewindowtesting.h"

#include "testsupport/gui/widgetinput.h"

#include "main/ui/mobile/deviceregisterwindow.h"
#include "main/ui/mobile/mobilelistwindow.h"
#include "main/ui/mobile/pannonimportwindow.h"
#include "main/ui/mobile/tmobilimportwindow.h"
#include "testsupport/fixedclock.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTabBar>

#include <cstdlib>

namespace {

using mobiletest::at;

std::string shotFolder()
{
    const char* folder = std::getenv("KLV_SHOTS");
    return folder ? std::string(folder) + "/" : std::string();
}

void save(QWidget& w, const char* name)
{
    w.show();
    QApplication::processEvents();
    w.grab().save(QString::fromStdString(shotFolder() + name));
}

class MobileShots : public mobiletest::MobileWindowTest {};

TEST_F(MobileShots, Windows)
{
    klv::testing::FixedClock clock(at(2026, 5, 20, 10, 0));
    addDirectory("06301234567", true, "Hivatal Kft.", "Budapest, Fő utca 1.");
    extension("100", "Kiss Anna");
    extension("101", "Nagy Béla");
    pin("9001", "Projekt Alfa");
    device("30 111 1111", "100");
    device("30 222 2222", "9001", true);
    device("30 333 3333", "");
    const char* services[] = {"Hívás", "SMS", "Mobilinternet", "Roaming hívás"};
    for (int i = 0; i < 24; ++i)
        item(i % 3 == 2 ? "30 222 2222" : "30 111 1111", at(2026, 5, 1 + i, 8 + i % 10, i),
             i % 2 ? "06301234567" : "06209876543", 10.0 + i * 3.5, services[i % 4]);

    klv::TfrmTMobilImp import(settings);
    import.lblFile->setText("szamla_2026_05.txt");
    import.lblDevice->setText("30 111 1111");
    import.lblDate->setText("2026.05.12 14");
    import.ProgressBar->setValue(42);
    // Grabbed unshown: shown, the window would ask for its bill file at once.
    import.adjustSize();
    import.grab().save(QString::fromStdString(shotFolder() + "mobile_import.png"));

    // The end of an import whose bill holds damaged lines.
    klv::testing::writeFile(bills + "pannon.txt",
                            "VINI##\r\n[PRODUCTS]\r\nBelföldi mobilhívás más hálózatba, csúcsidőben, "
                            "percalapú számlázással=102\r\nVEND##\r\n"
                            "36205550202,20260503,091544,185,06702815776,42.50,HU,x,102,P,S\r\n"
                            "36205550202,20260504,113020,95\r\n"
                            "36205550202,20260506,150212,640,004989123456,498,5,DE,x,201,P,S\r\n"
                            "36205550202,20260507,150212,640,004989123456,abc,DE,x,201,P,S\r\n"
                            "36205550202,20260510,081005,1,004989123456,1 045.00,DE,x,301,P,D\r\n");
    klv::TfrmPGSMImp ended(settings);
    ended.chooseFile = [&](const QString&) { return QString::fromStdString(bills + "pannon.txt"); };
    runImport(ended, [&] { ended.grab().save(QString::fromStdString(shotFolder() + "mobile_import_end.png")); });

    // The end of an import whose bill lacks the end of its header block.
    klv::testing::writeFile(bills + "pannon_cut.txt",
                            "VINI##\r\n[PRODUCTS]\r\nBelföldi mobilhívás=102\r\n"
                            "36205550202,20260503,091544,185,06702815776,42.50,HU,x,102,P,S\r\n");
    klv::TfrmPGSMImp nothing(settings);
    nothing.chooseFile = [&](const QString&) { return QString::fromStdString(bills + "pannon_cut.txt"); };
    runImport(nothing,
              [&] { nothing.grab().save(QString::fromStdString(shotFolder() + "mobile_import_nothing.png")); });

    klv::TfrmMobEszkoz reg(settings);
    reg.show();
    QApplication::processEvents();
    input::clickRow(reg.lbEszkoz, 0);
    save(reg, "mobile_devices.png");

    klv::TfrmMobList list(settings);
    save(list, "mobile_list_items.png");
    list.tcMobList->setCurrentIndex(1);
    save(list, "mobile_list_called.png");
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
