#include "main/ui/calledstats/trunkexclusiondialog.h"

#include "platform/words/wordtable.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace klv {

namespace {

constexpr int kPortRole = Qt::UserRole;

const WordTable& trunkExclusionWords()
{
    static const WordTable table{
        {"%Form%", "Fővonalak kivétele", "Excluded CO lines", ""},
        {"lblLines", "Vonalak", "Lines", ""},
        {"lblExcluded", "Kivett vonalak", "Excluded lines", ""},
        {"btnOK", "OK", "OK", ""},
        {"btnCancel", "&Mégsem", "&Cancel", ""},
    };
    return table;
}

}  // namespace

Tfrm_callcofilt::Tfrm_callcofilt(const std::vector<calledstats::TrunkPort>& ports, int languageIndex, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frm_callcofilt");
    lbLines = new QListWidget(this);
    lbLines->setObjectName("lbLines");
    lbExcluded = new QListWidget(this);
    lbExcluded->setObjectName("lbExcluded");
    for (QListWidget* l : {lbLines, lbExcluded}) {
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setSortingEnabled(true);
    }
    for (const calledstats::TrunkPort& p : ports) {
        // Shown as the port, a bar and the trunk's number; sorted by the port.
        auto* item = new QListWidgetItem(QString::fromStdString(p.port + " | " + p.number));
        item->setData(kPortRole, QString::fromStdString(p.port));
        lbLines->addItem(item);
    }
    const auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    btnRight = button("btnRight", ">");
    btnAllRight = button("btnAllRight", ">>");
    btnLeft = button("btnLeft", "<");
    btnAllLeft = button("btnAllLeft", "<<");
    auto* ok = button("btnOK", "OK");
    ok->setDefault(true);
    auto* cancel = button("btnCancel", "");

    auto* lblLines = new QLabel(this);
    lblLines->setObjectName("lblLines");
    auto* lblExcluded = new QLabel(this);
    lblExcluded->setObjectName("lblExcluded");
    auto* left = new QVBoxLayout;
    left->addWidget(lblLines);
    left->addWidget(lbLines);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    for (QPushButton* b : {btnRight, btnAllRight, btnLeft, btnAllLeft})
        middle->addWidget(b);
    middle->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(lblExcluded);
    right->addWidget(lbExcluded);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(middle);
    lists->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(buttons);
    trunkExclusionWords().apply(this, languageIndex);

    connect(btnRight, &QPushButton::clicked, this, [this] { moveSelected(true); });
    connect(btnAllRight, &QPushButton::clicked, this, [this] { moveAll(true); });
    connect(btnLeft, &QPushButton::clicked, this, [this] { moveSelected(false); });
    connect(btnAllLeft, &QPushButton::clicked, this, [this] { moveAll(false); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    updateButtons();
}

std::vector<std::string> Tfrm_callcofilt::excluded() const
{
    std::vector<std::string> out;
    for (int i = 0; i < lbExcluded->count(); ++i)
        out.push_back(lbExcluded->item(i)->data(kPortRole).toString().toStdString());
    return out;
}

void Tfrm_callcofilt::moveSelected(bool toRight)
{
    toRight ? move(lbLines, lbExcluded, false) : move(lbExcluded, lbLines, false);
}

void Tfrm_callcofilt::moveAll(bool toRight)
{
    toRight ? move(lbLines, lbExcluded, true) : move(lbExcluded, lbLines, true);
}

void Tfrm_callcofilt::move(QListWidget* from, QListWidget* to, bool all)
{
    int first = -1;
    for (int i = from->count() - 1; i >= 0; --i) {
        if (!all && !from->item(i)->isSelected())
            continue;
        first = i;
        to->addItem(from->takeItem(i));
    }
    // The selection goes to where the first moved entry was, within the list.
    if (first >= 0 && from->count() > 0)
        from->setCurrentRow(std::min(first, from->count() - 1));
    updateButtons();
}

void Tfrm_callcofilt::updateButtons()
{
    btnRight->setEnabled(lbLines->count() > 0);
    btnAllRight->setEnabled(lbLines->count() > 0);
    btnLeft->setEnabled(lbExcluded->count() > 0);
    btnAllLeft->setEnabled(lbExcluded->count() > 0);
}

}  // namespace klv
