#include "calc/calcprogress.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

namespace klv::calc {

bool eventLoopOnThisThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

namespace {

// Taking the events costs a few microseconds even when there are none: as much as pricing a row.
constexpr int64_t kEventsEveryMs = 10;

}  // namespace

void CalcProgress::processEvents()
{
    // Pacing only, shown and stored nowhere: the machine's own counter, also where a test has
    // set the system's clock.
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    if (eventsTakenMs_ >= 0 && now - eventsTakenMs_ < kEventsEveryMs)
        return;
    eventsTakenMs_ = now;
    if (eventLoopOnThisThread())
        QCoreApplication::processEvents();
}

}  // namespace klv::calc
