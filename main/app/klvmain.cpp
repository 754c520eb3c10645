// klvmain: the desktop program.
#include "main/shell/dbstrubinding.h"
#include "main/shell/mainform.h"
#include "main/shell/mastercode.h"
#include "main/shell/pricingbinding.h"
#include "main/shell/startup.h"
#include "main/shell/version.h"
#include "platform/app/singleinstance.h"
#include "platform/fs/paths.h"

#include <QApplication>

#include <cstring>
#include <iostream>
#include <string>

namespace {

// "klvmain --set-master-code": the installer sets (or, with an empty line, removes) the master
// code of this installation; it is read from standard input and kept only as a salted digest.
int setMasterCode()
{
    std::cerr << "Master code (six digits; an empty line removes it): " << std::flush;
    std::string code;
    std::getline(std::cin, code);
    if (!code.empty() && code.back() == '\r')
        code.pop_back();
    try {
        klv::storeMasterCode(klv::paths::joinPath(klv::paths::programFolder(), klv::kIniFileName), code);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    std::cerr << (code.empty() ? "The master code is removed.\n" : "The master code is set.\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--set-master-code") == 0)
        return setMasterCode();

    QApplication app(argc, argv);
    klv::SingleInstance instance(QString::fromLatin1(klv::kAppTitle));
    if (!instance.acquire())
        return 0;

    klv::DbstruTableChecks checks;
    klv::CalcPricing pricing;
    if (!klv::createStartupWindows(checks, pricing)) {
        delete klv::MainForm;
        return 0;
    }
    klv::MainForm->show();
    const int rc = app.exec();
    delete klv::MainForm;
    return rc;
}
