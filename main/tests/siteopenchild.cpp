// The desktop program's start as far as its first site is open, as a process of its own that then
// ends, for the tests that trace what the programs open: the single-instance lock, the windows,
// the login (an installation without users logs in at once) and the first activation, which
// opens the site (its dead re-pricings put back, its staging folders removed, its earlier lists
// moved, its tables checked). What it meets is said on standard error, as klvmain says it in its
// message windows. Started from the program folder of an installation (a link of it there), as
// klvmain is.
//
// Exit code 0 when the site opened without an error said, 1 when an error was said or the site
// did not open within a minute, 2 when another copy holds the single-instance lock.

#include "main/app/dbstrubinding.h"
#include "main/app/mainwindow.h"
#include "main/app/pricingbinding.h"
#include "main/app/startup.h"
#include "main/core/settings/version.h"
#include "platform/app/singleinstance.h"
#include "platform/fs/filelock.h"
#include "platform/fs/paths.h"
#include "platform/notify/notifier.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>

#include <iostream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    klv::SingleInstance instance(QString::fromLatin1(klv::kAppTitle),
                                 QString::fromStdString(klv::paths::programFolder()));
    if (!instance.acquire()) {
        std::cerr << (instance.error().empty() ? klv::FileLock::heldText(instance.lockFilePath().toStdString())
                                               : instance.error())
                  << std::endl;
        return instance.error().empty() ? 2 : 1;
    }
    const unsigned long long before = klv::errorsReported();
    klv::DbstruTableChecks checks;
    klv::CalcPricing pricing;
    std::unique_ptr<klv::TMainForm> mainForm = klv::startProgram(checks, pricing);
    if (!mainForm)
        return 1;
    // A window that waits for a person (a first start's site settings) is closed as a person who
    // leaves it would, and said.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            std::cerr << "window closed unanswered: " << modal->objectName().toStdString() << std::endl;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    closer.start(100);
    mainForm->show();
    const QDeadlineTimer deadline(60000);
    while (mainForm->FirstActivation && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (mainForm->FirstActivation) {
        std::cerr << "the site did not open within a minute" << std::endl;
        return 1;
    }
    QApplication::processEvents();
    return klv::errorsReported() > before ? 1 : 0;
}
