#include "calc/calcprogress.h"

#include <QCoreApplication>
#include <QThread>

namespace klv::calc {

void CalcProgress::processEvents()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

}  // namespace klv::calc
