#include "calc/calcprogress.h"

#include <QCoreApplication>
#include <QThread>

namespace klv::calc {

bool eventLoopOnThisThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void CalcProgress::processEvents()
{
    if (eventLoopOnThisThread())
        QCoreApplication::processEvents();
}

}  // namespace klv::calc
