#include "main/ui/statistics/unitpickerdialog.h"

#include "main/ui/statistics/listtransfer.h"
#include "main/ui/statistics/pickerwords.h"
#include "main/ui/statistics/staticons.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv {

namespace {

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
    bool operator<(const QListWidgetItem& other) const override
    {
        return data(kCodeRole).toString() < other.data(kCodeRole).toString();
    }
};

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
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    const WordTable& w = statPickerWords();
    setWindowTitle(w.qtext("TfrmStatValaszt", lang));
    SrcList = new QListWidget(this);
    SrcList->setObjectName("SrcList");
    SrcList->setSortingEnabled(true);
    DstList = new QListWidget(this);
    DstList->setObjectName("DstList");
    for (QListWidget* l : {SrcList, DstList})
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const auto button = [&](QPushButton*& b, const char* name) {
        b = new QPushButton(w.qtext(name, lang), this);
        b->setObjectName(name);
    };
    button(btnAdd, "btnAdd");
    button(btnAddAll, "btnAddAll");
    button(btnExc, "btnExc");
    button(btnExcAll, "btnExcAll");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    QPushButton* cancel = nullptr;
    button(cancel, "btnCancel");

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(w.qtext("lblSrc", lang), this), 0, 0);
    grid->addWidget(new QLabel(w.qtext("lblDst", lang), this), 0, 2);
    grid->addWidget(SrcList, 1, 0);
    auto* middle = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnAddAll, btnExc, btnExcAll})
        middle->addWidget(b);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    grid->addWidget(DstList, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 3);
    resize(520, 420);

    const auto move = [this](QListWidget* from, QListWidget* to, bool all) {
        moveListItems(from, to, all);
        updateButtons();
    };
    connect(btnAdd, &QPushButton::clicked, this, [=, this] { move(SrcList, DstList, false); });
    connect(btnAddAll, &QPushButton::clicked, this, [=, this] { move(SrcList, DstList, true); });
    connect(btnExc, &QPushButton::clicked, this, [=, this] { move(DstList, SrcList, false); });
    connect(btnExcAll, &QPushButton::clicked, this, [=, this] { move(DstList, SrcList, true); });
    connect(ok, &QPushButton::clicked, this, [this] {
        Cancelled = false;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        Cancelled = true;
        reject();
    });
    updateButtons();
}

void TfrmStatValaszt::showEvent(QShowEvent* event)
{
    FormActivate();
    QDialog::showEvent(event);
}

void TfrmStatValaszt::FormActivate()
{
    if (UnitKind == LoadedKind)
        return;
    SrcList->clear();
    DstList->clear();
    LoadedKind = UnitKind;
    try {
        Database db(siteFolder_);
        const QIcon icon = statIcon(iconName(UnitKind));
        for (const statistics::StatUnit& u : statistics::loadStatUnits(db, UnitKind))
            SrcList->addItem(new UnitItem(u, icon));
    } catch (const std::exception& e) {
        showError(e.what());
    }
    updateButtons();
}

std::vector<statistics::StatUnit> TfrmStatValaszt::chosenUnits() const
{
    std::vector<statistics::StatUnit> out;
    for (int i = 0; i < DstList->count(); ++i) {
        const QListWidgetItem* item = DstList->item(i);
        const QVariant code = item->data(kCodeRole);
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

void TfrmStatValaszt::setChosenCodes(int kind, const std::vector<std::string>& codes)
{
    DstList->clear();
    for (const std::string& c : codes) {
        auto* item = new QListWidgetItem(QString::fromStdString(c));
        item->setData(kCodeRole, QString::fromStdString(c));
        DstList->addItem(item);
    }
    UnitKind = kind;
    LoadedKind = kind;
    updateButtons();
}

void TfrmStatValaszt::updateButtons() { enableTransferButtons(SrcList, DstList, btnAdd, btnAddAll, btnExc, btnExcAll); }

}  // namespace klv
