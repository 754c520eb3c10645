/*
 * Builds a dialog in which a typed number and one of four match options become a pattern text
 * through statistics::callPattern when ">" is pressed; the patterns collect in DstList. patterns()
 * returns the list's texts in order. The dialog never empties the list, so one instance keeps its
 * patterns between exec calls. The OK and cancel buttons set Cancelled before closing, so callers
 * read it after exec returns.
 */
#include "main/ui/statistics/callnumberdialog.h"

#include "main/core/statistics/statisticsunits.h"
#include "main/ui/statistics/pickerwords.h"
#include "platform/words/wordtable.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace klv {

TCallForm::TCallForm(int lang, QWidget* parent) : QDialog(parent)
{
    setObjectName("CallForm");
    const WordTable& w = statPickerWords();
    // Every caption is looked up by key in the picker word table for the language index given.
    setWindowTitle(w.qtext("TCallForm", lang));
    CallEdit = new QLineEdit(this);
    CallEdit->setObjectName("CallEdit");
    auto* lblNum = new QLabel(w.qtext("lblNum", lang), this);
    lblNum->setObjectName("lblNum");
    // The buddy lets the label's mnemonic move the focus to the number field.
    lblNum->setBuddy(CallEdit);
    auto* box = new QGroupBox(w.qtext("rg_Like", lang), this);
    box->setObjectName("rg_Like");
    rg_Like = new QButtonGroup(this);
    auto* boxLayout = new QVBoxLayout(box);
    int id = 0;
    // The button ids 0–3 follow this key order, and IncludeBtnClick casts the checked id straight
    // to PatternMatch, so reordering the keys changes which match each button means.
    for (const char* key : {"rbExact", "rbStarts", "rbContains", "rbEnds"}) {
        auto* rb = new QRadioButton(w.qtext(key, lang), box);
        rb->setObjectName(key);
        rg_Like->addButton(rb, id++);
        boxLayout->addWidget(rb);
    }
    // Exact match starts checked, so checkedId normally has a valid id.
    rg_Like->button(0)->setChecked(true);
    auto* include = new QPushButton(">", this);
    include->setObjectName("IncludeBtn");
    DstList = new QListWidget(this);
    DstList->setObjectName("DstList");
    auto* del = new QPushButton(w.qtext("btnDel", lang), this);
    del->setObjectName("btnDel");
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    // A dialog-specific key is used for cancel; the plain btnCancel entry of the table has no
    // mnemonic.
    auto* cancel = new QPushButton(w.qtext("TCallForm.btnCancel", lang), this);
    cancel->setObjectName("btnCancel");

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblNum, 0, 0);
    grid->addWidget(new QLabel(w.qtext("lblCalls", lang), this), 0, 2);
    grid->addWidget(CallEdit, 1, 0);
    grid->addWidget(include, 1, 1);
    // The pattern list spans rows 1 and 2, beside both the number field and the option box.
    grid->addWidget(DstList, 1, 2, 2, 1);
    grid->addWidget(box, 2, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(del);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 3);

    connect(include, &QPushButton::clicked, this, [this] { IncludeBtnClick(); });
    connect(del, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(ok, &QPushButton::clicked, this, [this] {
        // Only these two buttons set Cancelled. Closing through Escape or the window frame leaves
        // the value from the previous close.
        Cancelled = false;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        Cancelled = true;
        reject();
    });
}

std::vector<std::string> TCallForm::patterns() const
{
    std::vector<std::string> out;
    for (int i = 0; i < DstList->count(); ++i)
        out.push_back(DstList->item(i)->text().toStdString());
    return out;
}

void TCallForm::IncludeBtnClick()
{
    // If no option is checked the id is −1, and max turns it into 0, the first option.
    const auto match = static_cast<statistics::PatternMatch>(std::max(rg_Like->checkedId(), 0));
    // The pattern is added without checking for an empty field or a duplicate entry.
    DstList->addItem(QString::fromStdString(statistics::callPattern(CallEdit->text().toStdString(), match)));
}

void TCallForm::btnDelClick()
{
    // The scan stops at the first selected row, so only one pattern is deleted per click.
    int at = -1;
    for (int i = 0; i < DstList->count() && at < 0; ++i)
        if (DstList->item(i)->isSelected())
            at = i;
    if (at < 0)
        return;
    delete DstList->takeItem(at);
    if (DstList->count() == 0)
        return;
    // The row that moved into the deleted place is selected, or the new last row; deleting index 2
    // of 3 selects index 1.
    const int next = std::min(at, DstList->count() - 1);
    DstList->setCurrentRow(next);
    DstList->item(next)->setSelected(true);
}

}  // namespace klv
