#pragma once
// TfrmHelynev: the place names pricing shows for called numbers: new, rename, delete (refused
// while a dialling code names the place) and quick search.

#include "platform/rights/rightproof.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace klv {

struct MainSettings;
class WordTable;

class TfrmHelynev : public QDialog {
    Q_OBJECT

public:
    TfrmHelynev(MainSettings& settings, RightProof<rights::TavKod> right, QWidget* parent = nullptr);

    void FormCreate();
    void lbHelynevClick();
    void edNameChange();
    void btnNewClick();
    void btnEditClick();
    void btnDelClick();
    void edSearchChange();

    QListWidget* lbHelynev = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* edID = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDel = nullptr;
    QLineEdit* edSearch = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run(const std::function<void()>& handler);
    MainSettings& s_;
    RightProof<rights::TavKod> right_;
};

const WordTable& helynevWords();

}  // namespace klv
