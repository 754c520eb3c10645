#pragma once
// Window tests of the chart plug-in: the modal windows answered within a deadline, and the text
// of PDF files as an independent reader (poppler's tools) sees it.

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace charttest {

// Answers the next modal dialog that opens (other than `except`) with handler, polling until a
// deadline; a dialog that never opens fails the test.
inline void answerNextModal(std::function<void(QDialog*)> handler, QWidget* except = nullptr, int seconds = 10)
{
    auto deadline = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now()
                                                                            + std::chrono::seconds(seconds));
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [handler = std::move(handler), except, deadline, poll] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog != except && dialog->isVisible()) {
            handler(dialog);
            *poll = nullptr;  // ends the cycle of the shared pointers
            return;
        }
        if (std::chrono::steady_clock::now() > *deadline) {
            ADD_FAILURE() << "no modal dialog opened";
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(10, [poll] {
            if (*poll)
                (*poll)();
        });
    };
    QTimer::singleShot(10, [poll] { (*poll)(); });
}

// Standard output of a command (the tests' own fixed commands).
inline std::string commandOutput(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char buf[4096];
    while (pipe && fgets(buf, sizeof buf, pipe.get()))
        text += buf;
    return text;
}

}  // namespace charttest
