/*
 * Lets the user move units of one statistics kind from a source list into a chosen list, and hands
 * the chosen ones back as code-and-name pairs. The window sets UnitKind before a command, and
 * showing the dialog calls FormActivate. FormActivate reloads the source list from the site
 * database only when the kind differs from LoadedKind, so repeating a command of the same kind
 * keeps the previous choice. setChosenCodes lets the window put its own codes into the chosen list
 * and mark that kind as loaded.
 */
#include "main/ui/statistics/unitpickerdialog.h"

#include "main/ui/statistics/listtransfer.h"
#include "main/ui/statistics/pickerwords.h"
#include "main/ui/statistics/staticons.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv {

namespace {

// The unit's code is stored under this role, and its name is the shown text.
constexpr int kCodeRole = Qt::UserRole;

// An item shows the unit's name and sorts by its code.
class UnitItem : public QListWidgetItem {
public:
    UnitItem(const statistics::StatUnit& unit, const QIcon& icon)
        : QListWidgetItem(icon, QString::fromStdString(unit.name))
    {
        setData(kCodeRole, QString::fromStdString(unit.code));
        setToolTip(QString::fromStdString(unit.code));
    }
    // Items compare by their code rather than by their shown name, so any sorting of the list
    // orders units by code.
    bool operator<(const QListWidgetItem& other) const override
    {
        return data(kCodeRole).toString() < other.data(kCodeRole).toString();
    }
};

// Incoming, outgoing and trunk-group kinds get the trunk icon, and cost centres get the group
// icon. Every other kind gets the extension icon.
QString iconName(int kind)
{
    switch (kind) {
    case statistics::kCoIncoming:
    case statistics::kCoOutgoing:
    case statistics::kTrunkGroup:
        return "COSMALL";
    case statistics::kCostCentres:
        return "GROUP";
    default:
        return "EXTSMALL";
    }
}

}  // namespace

TfrmStatValaszt::TfrmStatValaszt(std::string siteFolder, int lang, QWidget* parent)
    : QDialog(parent), siteFolder_(std::move(siteFolder))
{
    setObjectName("frmStatValaszt");
    // The title bar keeps only the title, with no system buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    const WordTable& w = statPickerWords();
    setWindowTitle(w.qtext("TfrmStatValaszt", lang));
    lists_ = new TransferLists({w.qtext("lblSrc", lang), w.qtext("lblDst", lang), w.qtext("btnAdd", lang),
                                w.qtext("btnAddAll", lang), w.qtext("btnExc", lang), w.qtext("btnExcAll", lang)},
                               this);
    SrcList = lists_->source();
    DstList = lists_->chosen();
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    auto* cancel = new QPushButton(w.qtext("btnCancel", lang), this);
    cancel->setObjectName("btnCancel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lists_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(520, 420);

    connect(ok, &QPushButton::clicked, this, [this] {
        Cancelled = false;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        Cancelled = true;
        reject();
    });
}

void TfrmStatValaszt::showEvent(QShowEvent* event)
{
    FormActivate();
    QDialog::showEvent(event);
}

void TfrmStatValaszt::FormActivate()
{
    // If the loaded kind is the one asked for, both lists stay as they are, including what was
    // chosen before.
    if (UnitKind == LoadedKind)
        return;
    SrcList->clear();
    DstList->clear();
    // LoadedKind is set before loading, so a load that fails is not retried on the next show of
    // the same kind.
    LoadedKind = UnitKind;
    try {
        Database db(siteFolder_);
        const QIcon icon = statIcon(iconName(UnitKind));
        for (const statistics::StatUnit& u : statistics::loadStatUnits(db, UnitKind))
            SrcList->addItem(new UnitItem(u, icon));
    } catch (const std::exception& e) {
        showError(e.what());
    }
    lists_->updateButtons();
}

std::vector<statistics::StatUnit> TfrmStatValaszt::chosenUnits() const
{
    std::vector<statistics::StatUnit> out;
    for (int i = 0; i < DstList->count(); ++i) {
        const QListWidgetItem* item = DstList->item(i);
        const QVariant code = item->data(kCodeRole);
        // An item without a code role uses its shown text as its code. Rows put in by
        // setChosenCodes carry the code as both text and code, so their name equals their code.
        out.push_back({(code.isValid() ? code.toString() : item->text()).toStdString(), item->text().toStdString()});
    }
    return out;
}

std::vector<std::string> TfrmStatValaszt::chosenCodes() const
{
    std::vector<std::string> out;
    for (const statistics::StatUnit& u : chosenUnits())
        out.push_back(u.code);
    return out;
}

// The previous choice is dropped, and the source list stays as it was last loaded.
void TfrmStatValaszt::setChosenCodes(int kind, const std::vector<std::string>& codes)
{
    DstList->clear();
    for (const std::string& c : codes) {
        auto* item = new QListWidgetItem(QString::fromStdString(c));
        item->setData(kCodeRole, QString::fromStdString(c));
        DstList->addItem(item);
    }
    // Marking this kind as loaded stops the next show from reloading the lists, which would clear
    // these rows.
    UnitKind = kind;
    LoadedKind = kind;
    lists_->updateButtons();
}

}  // namespace klv
