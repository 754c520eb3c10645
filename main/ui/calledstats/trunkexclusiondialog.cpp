/*
 * Builds a dialog around a two-list transfer widget: every trunk port starts in the left list, and
 * excluded() reads back the ports the user moved to the right list. Each item shows the port and
 * the trunk number, but also keeps the bare port under kPortRole, and only that is returned. The
 * dialog's title, the list captions and the button captions come from a word table in the chosen
 * language.
 */
#include "main/ui/calledstats/trunkexclusiondialog.h"

#include "main/ui/statistics/listtransfer.h"
#include "platform/words/wordtable.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv {

namespace {

// The bare port is stored apart from the shown text so that excluded() never has to split "port |
// number" again.
constexpr int kPortRole = Qt::UserRole;

// Built once on first use; keys are the form title, the two list captions and the buttons' object
// names.
const WordTable& trunkExclusionWords()
{
    static const WordTable table{
        {"%Form%", "Fővonalak kivétele", "Excluded CO lines", ""},
        {"@cLines", "Vonalak", "Lines", ""},
        {"@cExcluded", "Kivett vonalak", "Excluded lines", ""},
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
    const WordTable& words = trunkExclusionWords();
    lists_ = new TransferLists(
        {words.qtext("@cLines", languageIndex), words.qtext("@cExcluded", languageIndex), ">", ">>", "<", "<<"}, this);
    // Both lists keep their ports sorted, whatever order they were moved in.
    lists_->chosen()->setSortingEnabled(true);
    for (const calledstats::TrunkPort& p : ports) {
        // Shown as the port, a bar and the trunk's number; sorted by the port.
        auto* item = new QListWidgetItem(QString::fromStdString(p.port + " | " + p.number));
        // excluded() reads only this value, so changing the shown text does not change what is
        // returned.
        item->setData(kPortRole, QString::fromStdString(p.port));
        lists_->source()->addItem(item);
    }
    // Called after the source list is filled, so it sees the final contents.
    lists_->updateButtons();
    auto* ok = new QPushButton(this);
    // Equals the word-table key, which gives the button its caption when apply runs below.
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName("btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lists_, 1);
    layout->addLayout(buttons);
    // Runs after every child has its object name, so all keyed widgets already exist.
    words.apply(this, languageIndex);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 360);
}

// Walks the right list top to bottom; with sorting on, that is the order of the shown text, which
// begins with the port, and an empty list gives an empty vector.
std::vector<std::string> Tfrm_callcofilt::excluded() const
{
    std::vector<std::string> out;
    for (int i = 0; i < lists_->chosen()->count(); ++i)
        out.push_back(lists_->chosen()->item(i)->data(kPortRole).toString().toStdString());
    return out;
}

}  // namespace klv
