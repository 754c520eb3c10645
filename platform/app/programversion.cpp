/*
 * Joins the fixed version text with the running program file's last-modified day, written as
 * two-digit year, month and day.
 */
#include "platform/app/programversion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

namespace klv {

QString programVersionText()
{
    const QDateTime built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    return QStringLiteral("%1 Build:%2").arg(QString::fromLatin1(kVersionText), built.toString("yyMMdd"));
}

}  // namespace klv
