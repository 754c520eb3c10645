// TfrmCsoportMain: the relocation of collected calls, run on a thread of its own while the
// window shows its progress and answers Esc.
#include "plugins/dept/ui/csoportmain.h"

#include "platform/gui/busycursor.h"
#include "plugins/dept/core/relocation.h"
#include "plugins/dept/ui/relocationdialog.h"

#include "common/clock.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <mutex>
#include <thread>

namespace klv::dept {

void TfrmCsoportMain::mnuUpdateClick()
{
    // A second run cannot start while one is in progress.
    if (running_)
        return;
    const std::vector<std::string> units = selectedUnits();
    // The dates default to today. They are replaced by the collected range when one exists, and
    // kept when reading that range fails.
    Date start = Clock::today();
    Date end = start;
    try {
        Database site(s_.siteDataPath);
        if (auto range = collectedRange(site)) {
            start = range->first;
            end = range->second;
        }
    } catch (const std::exception& e) {
        showError(e.what());
    }
    // The preset mode follows the selection: no units gives all units, one unit gives the current
    // unit, and more gives the selected units.
    const RelocationMode mode = units.empty() ? RelocationMode::AllUnits
        : units.size() == 1                   ? RelocationMode::CurrentUnit
                                              : RelocationMode::SelectedUnits;
    TfrmEgysegAtrak dialog(s_.languageIndex, start, end, mode, this);
    if (dialog.exec() != QDialog::Accepted)
        return;

    RelocationRequest request;
    request.kind = s_.unitKind;
    request.siteFolder = s_.siteDataPath;
    request.start = dialog.start();
    request.end = dialog.end();
    request.mode = dialog.mode();
    request.selectedUnits = units;
    request.selectedGroup = tv_->selectedCode().value_or("");

    // The run has a connection of its own on a thread of its own; this thread keeps the
    // window answering (the status line, Esc) and touches no table meanwhile.
    struct Shared {
        std::mutex mutex;
        std::string status;
        std::string error;
        std::atomic<bool> stop{false};
        std::atomic<bool> finished{false};
    } shared;
    // The hooks and the worker hold `shared` and `request` by reference. This is valid because the
    // worker is joined before they leave scope.
    RelocationHooks hooks;
    hooks.status = [&shared](const std::string& text) {
        const std::lock_guard lock(shared.mutex);
        shared.status = text;
    };
    hooks.stopRequested = [&shared] { return shared.stop.load(); };

    BusyCursor busy;
    // Disabling the splitter, tool bar and menu blocks every command during the run, while Esc
    // still reaches keyPressEvent.
    running_ = true;
    stopRequested_ = false;
    splitter_->setEnabled(false);
    toolBar_->setEnabled(false);
    menu_->setEnabled(false);
    // Any exception's message is stored, and `finished` is set on every path, so the polling loop
    // always ends.
    std::thread worker([&] {
        try {
            relocate(request, hooks);
        } catch (const std::exception& e) {
            const std::lock_guard lock(shared.mutex);
            shared.error = e.what();
        }
        shared.finished = true;
    });
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(30);
    // Every 30 ms the status text is copied into the status line under the mutex, a pending Esc is
    // handled, and the loop quits once the worker has finished.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        {
            const std::lock_guard lock(shared.mutex);
            status_->showMessage(QString::fromStdString(shared.status));
        }
        if (stopRequested_) {
            stopRequested_ = false;
            // The wait cursor is lifted while the question is open. The run is stopped only when
            // the user answers Ok.
            QApplication::restoreOverrideCursor();
            if (notify("Cancel?", MsgType::Confirmation, MsgButton::Ok | MsgButton::Cancel, MsgButton::Cancel)
                == MsgButton::Ok)
                shared.stop = true;
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        if (shared.finished)
            loop.quit();
    });
    poll.start();
    loop.exec();
    // The join follows the loop, which ends only after `finished` is set; `finished` is the
    // worker's last step.
    worker.join();
    running_ = false;
    splitter_->setEnabled(true);
    toolBar_->setEnabled(true);
    menu_->setEnabled(true);
    status_->clearMessage();
    // The controls are enabled again before the error from the run is shown.
    if (!shared.error.empty())
        showError(shared.error);
}

void TfrmCsoportMain::keyPressEvent(QKeyEvent* event)
{
    // During a run, Esc only raises the stop request. It is not passed to QDialog, where it would
    // reject and close the window.
    if (running_ && event->key() == Qt::Key_Escape) {
        stopRequested_ = true;
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace klv::dept
