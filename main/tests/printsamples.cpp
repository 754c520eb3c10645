// The printouts of the call list and the cumulative list at their default settings, for a person
// to look at (not a test). It works on an installation as the run command leaves it (the sample
// laid down by "klvmain --install-sample", its calls priced by "klvbatch /closeafter"): the last
// 40 days are collected as the period window does, the collected list is printed from the print
// window and the extension list from the cumulative-list window, each into a PDF file.
//
// Usage: main_print_samples <program folder> <output folder>
#include "main/app/dbstrubinding.h"
#include "main/core/lists/periodcollection.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/sites/sitestore.h"
#include "main/core/users/operatordata.h"
#include "main/ui/cumulative/cumulativelistwindow.h"
#include "main/ui/lists/printwindow.h"

#include "common/clock.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "platform/store/database.h"

#include <QAction>
#include <QApplication>
#include <QPrinter>
#include <QTimer>

#include <cstdio>

namespace {

using namespace klv;

// The print dialog answered with printing into a PDF file.
std::function<bool(QPrinter&)> intoPdf(const std::string& pdf)
{
    return [pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    };
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program folder> <output folder>\n", argv[0]);
        return 2;
    }
    const std::string bin = paths::withTrailingSlash(argv[1]);
    const std::string out = paths::withTrailingSlash(argv[2]);
    try {
        MainSettings settings;
        settings.ExeDir = bin;
        readMainSettings(IniFile(bin + kIniFileName), settings, 600);
        const auto site = SiteStore(settings.SharedDataPath).first();
        if (!site)
            throw std::runtime_error("no site in " + settings.SharedDataPath);
        settings.CurSysName = site->SysName;
        settings.SysID = site->Sys_ID;
        settings.SiteDataPath = paths::joinPath(settings.SharedDataPath, site->Dir) + "/";
        {
            Database db(settings.SiteDataPath);
            const OperatorRecord op = readOperator(db).value_or(OperatorRecord{});
            settings.OperatorName = op.Name;
            settings.VatPercent = op.Afa;
        }

        DbstruTableChecks checks;
        lists::CollectionRequest period;
        period.siteFolder = settings.SiteDataPath;
        period.sharedFolder = settings.SharedDataPath;
        period.profileName = "Default";
        const Date today = Clock::today();
        period.start = DateTime{today.addDays(-40), {}};
        period.end = DateTime{today, Time::fromHms(23, 59, 0)};
        period.windowEnd = 86340;
        const lists::CollectionResult collected = lists::PeriodCollector(checks, period).run();
        std::printf("collected %lld calls\n", static_cast<long long>(collected.outgoingRows));

        {
            TfrmPrintRep window(settings, nullptr, true);
            window.printDialog = intoPdf(out + "call-list.pdf");
            QTimer::singleShot(0, &window, [&] {
                window.action("btnPrint")->trigger();
                window.close();
            });
            window.exec();
            std::printf("%scall-list.pdf\n", out.c_str());
        }
        {
            // The window frees itself when closed.
            auto* window = new TfrmGongy(settings);
            window->show();
            window->findChild<QAction*>("mnuExt")->trigger();
            window->printDialog = intoPdf(out + "cumulative-list.pdf");
            window->findChild<QAction*>("mnuPrint")->trigger();
            window->close();
            QApplication::processEvents();
            std::printf("%scumulative-list.pdf\n", out.c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
