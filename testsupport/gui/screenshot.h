// Pictures of windows for a person to look at: scripts/screenshots.sh sets KLV_SCREENSHOT_DIR and
// runs the DISABLED_Screenshot cases, which skip without it.
#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

// Skips the case unless pictures are asked for.
#define KLV_SCREENSHOTS_ONLY()                                                                                         \
    do {                                                                                                               \
        if (!std::getenv("KLV_SCREENSHOT_DIR"))                                                                        \
            GTEST_SKIP() << "pictures only when KLV_SCREENSHOT_DIR is set";                                            \
    } while (false)

namespace klv::testing {

// Lets the window paint, then saves it as <KLV_SCREENSHOT_DIR>/<name>; a picture that cannot be
// written fails the case.
inline void saveScreenshot(QWidget& w, const QString& name)
{
    QTest::qWait(100);
    const QString path = QString::fromUtf8(std::getenv("KLV_SCREENSHOT_DIR")) + "/" + name;
    if (!w.grab().save(path))
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

}  // namespace klv::testing
