#include "main/ui/statistics/unitselectiondialog.h"

#include "main/ui/statistics/listtransfer.h"
#include "main/ui/statistics/pickerwords.h"
#include "platform/words/wordtable.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv {

TGSelection::TGSelection(int lang, QWidget* parent) : QDialog(parent)
{
    setObjectName("GSelection");
    const WordTable& w = statPickerWords();
    setWindowTitle(w.qtext("TGSelection", lang));
    SrcList = new QListWidget(this);
    SrcList->setObjectName("SrcList");
    SrcList->setSortingEnabled(true);
    DstList = new QListWidget(this);
    DstList->setObjectName("DstList");
    for (QListWidget* l : {SrcList, DstList})
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const auto button = [this](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(text, this);
        b->setObjectName(name);
    };
    button(btnAdd, "btnAdd", ">");
    button(btnAddAll, "btnAddAll", ">>");
    button(btnExc, "btnExc", "<");
    button(btnExcAll, "btnExcAll", "<<");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(w.qtext("TGSelection.lblSrc", lang), this), 0, 0);
    grid->addWidget(new QLabel(w.qtext("TGSelection.lblDst", lang), this), 0, 2);
    grid->addWidget(SrcList, 1, 0);
    auto* middle = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnAddAll, btnExc, btnExcAll})
        middle->addWidget(b);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    grid->addWidget(DstList, 1, 2);
    grid->addWidget(ok, 2, 2, Qt::AlignRight);

    const auto move = [this](QListWidget* from, QListWidget* to, bool all) {
        moveListItems(from, to, all);
        updateButtons();
    };
    connect(btnAdd, &QPushButton::clicked, this, [=, this] { move(SrcList, DstList, false); });
    connect(btnAddAll, &QPushButton::clicked, this, [=, this] { move(SrcList, DstList, true); });
    connect(btnExc, &QPushButton::clicked, this, [=, this] { move(DstList, SrcList, false); });
    connect(btnExcAll, &QPushButton::clicked, this, [=, this] { move(DstList, SrcList, true); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    updateButtons();
}

void TGSelection::setSelectable(const std::vector<std::string>& units)
{
    SrcList->clear();
    DstList->clear();
    for (const std::string& u : units)
        SrcList->addItem(QString::fromStdString(u));
    updateButtons();
}

std::vector<std::string> TGSelection::selected() const
{
    std::vector<std::string> out;
    for (int i = 0; i < DstList->count(); ++i)
        out.push_back(DstList->item(i)->text().toStdString());
    return out;
}

void TGSelection::updateButtons() { enableTransferButtons(SrcList, DstList, btnAdd, btnAddAll, btnExc, btnExcAll); }

}  // namespace klv
