// A push button made with its objectName, as the server's dialogs build theirs.
#pragma once

#include <QPushButton>
#include <QString>

namespace klv::web {

inline QPushButton* namedButton(QWidget* parent, const char* name, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(name);
    return b;
}

}  // namespace klv::web
