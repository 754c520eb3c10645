#pragma once
// TfrmSystem: the server's settings ("Rendszer beállítások"): folders, address, port, time-out
// and the log switches.

#include "web/core/websettings.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace klv::web {

class TfrmSystem : public QDialog {
    Q_OBJECT

public:
    TfrmSystem(const WebSettings& settings, QWidget* parent = nullptr);
    // The settings as confirmed: texts trimmed, folders with their closing "/".
    WebSettings settings() const;

    QLineEdit* edDocDir = nullptr;
    QLineEdit* edAddr = nullptr;
    QLineEdit* edPort = nullptr;
    QLineEdit* edDefDocLogin = nullptr;
    QLineEdit* edTemplateDir = nullptr;
    QLineEdit* edDataPath = nullptr;
    QSpinBox* edTimeout = nullptr;
    QCheckBox* chkWriteLogFile = nullptr;
    QCheckBox* chkDisplayHeader = nullptr;
    QPushButton* btnOk = nullptr;

private:
    WebSettings base_;
};

}  // namespace klv::web
