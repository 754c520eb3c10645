#pragma once
// TfrmTZones: the names of the ten time zones of the tariffs (tblZName.DB); zones are only
// renamed, never added or deleted.

#include "platform/rights/rightproof.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace klv {

struct MainSettings;
class WordTable;

class TfrmTZones : public QDialog {
    Q_OBJECT

public:
    TfrmTZones(MainSettings& settings, RightProof<rights::Dij> right, QWidget* parent = nullptr);

    void FormActivate();
    void lbTZonesClick();
    void edNameChange();
    void btnModClick();

    QListWidget* lbTZones = nullptr;
    QLineEdit* edID = nullptr;
    QLineEdit* edName = nullptr;
    QPushButton* btnMod = nullptr;
    QPushButton* btnOk = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void run(const std::function<void()>& handler);
    MainSettings& s_;
    RightProof<rights::Dij> right_;
};

const WordTable& tZonesWords();

}  // namespace klv
