// TSysDelForm: removes a site record from SYS.DBF. The site's folder and tables stay on disk.
#pragma once

#include "platform/rights/rightproof.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace klv {

struct MainSettings;
class WordTable;

class TSysDelForm : public QDialog {
    Q_OBJECT

public:
    TSysDelForm(MainSettings& settings, RightProof<rights::Sites> right, QWidget* parent = nullptr);

    void lbSitesClick();
    void btnDeleteClick();
    std::string msg(std::string_view key) const;

    QListWidget* lbSites = nullptr;
    QLineEdit* edtTipus = nullptr;
    QLineEdit* edtDir = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClose = nullptr;

private:
    MainSettings& s_;
    RightProof<rights::Sites> right_;
};

const WordTable& sysDelWords();

}  // namespace klv
