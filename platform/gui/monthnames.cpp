/*
 * Lists the default QLocale's twelve long month names for date fields, with the first letter of
 * each raised to upper case.
 */
#include "platform/gui/monthnames.h"

#include <QLocale>

namespace klv {

QStringList monthNames()
{
    const QLocale locale;
    QStringList names;
    for (int m = 1; m <= 12; ++m) {
        QString name = locale.monthName(m, QLocale::LongFormat);
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        names << name;
    }
    return names;
}

}  // namespace klv
