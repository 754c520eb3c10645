#pragma once
// TfrmKorzetek: the primary areas, each an area code with its place and the provider that
// serves it.

#include "platform/rights/rightproof.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace klv {

struct MainSettings;
class WordTable;

class TfrmKorzetek : public QDialog {
    Q_OBJECT

public:
    TfrmKorzetek(MainSettings& settings, RightProof<rights::Primer> right, QWidget* parent = nullptr);

    void FormCreate();
    void lstKorzetClick();
    void edKodChange();
    void btnNewClick();
    void btnModClick();
    void btnDelClick();

    QTreeWidget* lstKorzet = nullptr;
    QLineEdit* edKod = nullptr;
    QComboBox* cbHely = nullptr;
    QComboBox* cbSzolg = nullptr;
    QPushButton* btnMod = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnDel = nullptr;

private:
    void fillList();
    void run(const std::function<void()>& handler);
    MainSettings& s_;
    RightProof<rights::Primer> right_;
};

const WordTable& korzetekWords();

}  // namespace klv
