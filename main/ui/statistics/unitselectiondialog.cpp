/*
 * A transfer-list picker over plain strings. setSelectable puts the given units into the source
 * list and empties the chosen list, and selected returns the chosen texts in list order after the
 * dialog closes.
 */
#include "main/ui/statistics/unitselectiondialog.h"

#include "main/ui/statistics/listtransfer.h"
#include "main/ui/statistics/pickerwords.h"
#include "platform/words/wordtable.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv {

TGSelection::TGSelection(int lang, QWidget* parent) : QDialog(parent)
{
    setObjectName("GSelection");
    const WordTable& w = statPickerWords();
    setWindowTitle(w.qtext("TGSelection", lang));
    lists_ = new TransferLists(
        {w.qtext("TGSelection.lblSrc", lang), w.qtext("TGSelection.lblDst", lang), ">", ">>", "<", "<<"}, this);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lists_, 1);
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Each call starts from scratch, and any earlier choice is discarded.
void TGSelection::setSelectable(const std::vector<std::string>& units)
{
    lists_->source()->clear();
    lists_->chosen()->clear();
    for (const std::string& u : units)
        lists_->source()->addItem(QString::fromStdString(u));
    lists_->updateButtons();
}

std::vector<std::string> TGSelection::selected() const
{
    std::vector<std::string> out;
    // Only the text is stored, so the result holds the strings exactly as they were given to
    // setSelectable.
    for (int i = 0; i < lists_->chosen()->count(); ++i)
        out.push_back(lists_->chosen()->item(i)->text().toStdString());
    return out;
}

}  // namespace klv
