/*
 * Builds the list viewer's filter dialog from a row table. Each row gets a label, an operator
 * combo and a value control, which is either a line edit or a combo. A reset puts every operator
 * back to "=", clears the edits and refills the combos, from site database tables or, for
 * OFFICIAL, from fixed words. On OK, done reads the rows into a RecordFilter in a fixed condition
 * order, skipping empty values and converting times. Cancelling keeps the previous filter.
 */
#include "main/ui/lists/listfilterdialog.h"

#include "common/timetext.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace klv {

namespace {

// One dialog row: the field it filters, the object names that tie its label and value control to
// the word table, and whether the value is a combo.
struct RowDef {
    const char* field;
    const char* label;  // label's object name
    const char* value;  // value control's object name
    bool combo;
};

// The rows in the dialog's order.
constexpr RowDef kRows[] = {
    {"EXT", "lblExt", "ExtCombo", true},       {"DDATE", "lblDate", "DatEdit", false},
    {"START", "lblStart", "StartEdit", false}, {"DUR", "lblDur", "DurEdit", false},
    {"CALLED", "lblCall", "CallEdit", false},  {"CO", "lblCO", "COCombo", true},
    {"IMP", "lblImp", "ImpEdit", false},       {"TRF", "lblTrf", "TrfEdit", false},
    {"PIN", "lblPin", "PinEdit", false},       {"ACC", "lblAcc", "AccEdit", false},
    {"AREA", "lblArea", "AreaEdit", false},    {"OFFICIAL", "lblTyp", "TypCombo", true},
    {"N_VAL", "lblVal", "ValEdit", false},     {"EXTCLASS", "lblCsop", "CsopCombo", true},
    {"OUT", "lblRout", "RoutEdit", false},     {"NOD", "lblNOD", "NODEdit", false},
    {"DK", "lblDK", "DKEdit", false},
};

// The order the conditions are joined in: OFFICIAL after AREA, IMP after N_VAL.
constexpr const char* kConditionOrder[] = {"EXT",  "DDATE",    "START", "DUR", "CALLED",   "CO",  "TRF", "PIN", "ACC",
                                           "AREA", "OFFICIAL", "N_VAL", "IMP", "EXTCLASS", "OUT", "NOD", "DK"};

// The stored OFFICIAL marks by combo index. Index 0 (anything) has no mark, so it adds no
// condition; indexes 1 to 3 give I, H and M for unknown, official and private, matching the order
// the reset adds the words in.
constexpr const char* kMarks[] = {"", "I", "H", "M"};

}  // namespace

// The keys are the object names given in the constructor plus the "@c" words used by the reset.
// Most third-language texts are empty here.
const WordTable& listFilterWords()
{
    static const WordTable table{
        {"%Form%", "Szűrő feltétel", "Filter conditions", ""},
        {"lblExt", "Mellék:", "Extension:", ""},
        {"lblDate", "Dátum:", "Date:", ""},
        {"lblStart", "Start:", "Time:", ""},
        {"lblDur", "Tartam:", "Duration:", ""},
        {"lblCall", "Szám:", "Call number:", ""},
        {"lblCO", "Fővonal:", "CO line:", ""},
        {"lblImp", "Impulzus:", "Pulses:", ""},
        {"lblTrf", "Átadás:", "Transfer:", ""},
        {"lblPin", "Pinkód:", "PIN:", ""},
        {"lblAcc", "Témakód:", "Account:", ""},
        {"lblArea", "Körzet:", "Area:", ""},
        {"lblTyp", "Tipus:", "Type:", ""},
        {"lblVal", "Számla:", "Price:", ""},
        {"lblCsop", "Csoport:", "Department:", ""},
        {"lblRout", "Irány:", "Direction:", ""},
        {"lblNOD", "NOD:", "NOD:", ""},
        {"lblDK", "DK:", "ServProv:", ""},
        {"OKBtn", "&Ok", "&Ok", "&Ok"},
        {"CancelBtn", "Mégsem", "Cancel", ""},
        {"btnReset", "Törlés", "Erase", ""},
        {"@cAnything", "*** Bármi ***", "*** Anyone ***", ""},
        {"@cUnknown", "Ismeretlen", "Unknown", ""},
        {"@cOfficial", "Hivatalos", "Official", ""},
        {"@cPrivate", "Magán", "Private", ""},
    };
    return table;
}

TSetRepFilt::TSetRepFilt(std::string siteFolder, int languageIndex, QWidget* parent)
    : QDialog(parent), siteFolder_(std::move(siteFolder)), language_(languageIndex)
{
    setObjectName("SetRepFilt");
    auto* grid = new QGridLayout;
    int r = 0;
    for (const RowDef& def : kRows) {
        auto* label = new QLabel(this);
        label->setObjectName(def.label);
        Row row;
        row.field = def.field;
        // DK lists ">" before "<". buildFilter maps the index back through the same swapped order,
        // so the symbol shown and the condition built agree: index 2 is ">" and gives Greater in
        // both.
        row.reversedOps = std::string_view(def.field) == "DK";
        row.op = new QComboBox(this);
        // The operator combo is named after its value control with "Op" added, for example
        // "DatEditOp".
        row.op->setObjectName(QString::fromLatin1(def.value) + "Op");
        static constexpr std::array<const char*, 4> kOps = {"=", "<>", "<", ">"};
        static constexpr std::array<const char*, 4> kReversedOps = {"=", "<>", ">", "<"};
        for (const char* op : row.reversedOps ? kReversedOps : kOps)
            row.op->addItem(QString::fromLatin1(op));
        if (def.combo) {
            auto* combo = new QComboBox(this);
            // OFFICIAL's combo only allows picking one of its four fixed entries. The other combos
            // also accept a typed value.
            combo->setEditable(std::string_view(def.field) != "OFFICIAL");
            row.value = combo;
        } else {
            auto* edit = new QLineEdit(this);
            if (row.field == "START" || row.field == "DUR")
                edit->setPlaceholderText("hh:mm:ss");
            row.value = edit;
        }
        row.value->setObjectName(def.value);
        // The label's mnemonic moves the focus to the value control.
        label->setBuddy(row.value);
        grid->addWidget(label, r, 0);
        grid->addWidget(row.op, r, 1);
        grid->addWidget(row.value, r, 2);
        rows_.push_back(row);
        ++r;
    }
    grid->setColumnStretch(2, 1);

    auto* ok = new QPushButton(this);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName("CancelBtn");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* reset = new QPushButton(this);
    reset->setObjectName("btnReset");
    // A reset reads the site database through fill, so errors are shown to the user instead of
    // leaving the slot.
    connect(reset, &QPushButton::clicked, this, [this] {
        try {
            btnResetClick();
        } catch (const std::exception& e) {
            showError(e.what());
        }
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reset);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    listFilterWords().apply(this, language_);
    // The constructor ends with a reset, so the combos are filled and the filter is empty from the
    // first showing. Here the reset is not wrapped, so a database error leaves the constructor as
    // an exception.
    btnResetClick();
}

std::string TSetRepFilt::msg(std::string_view key) const { return listFilterWords().text(key, language_); }

// Replaces the combo's items with the first column of each row the query returns. It then leaves
// no item selected and no edit text, so an untouched combo adds no condition.
void TSetRepFilt::fill(QComboBox* combo, const char* sql)
{
    combo->clear();
    Database db(siteFolder_);
    Statement q = db.prepare(sql);
    while (q.next())
        combo->addItem(QString::fromStdString(q.field(0).text()));
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
}

void TSetRepFilt::btnResetClick()
{
    // The stored filter is emptied at once, not only at the next OK.
    filter_ = lists::RecordFilter();
    for (Row& row : rows_) {
        row.op->setCurrentIndex(0);
        if (auto* edit = qobject_cast<QLineEdit*>(row.value))
            edit->clear();
    }
    for (Row& row : rows_) {
        auto* combo = qobject_cast<QComboBox*>(row.value);
        if (!combo)
            continue;
        if (row.field == "OFFICIAL") {
            combo->clear();
            for (const char* key : {"@cAnything", "@cUnknown", "@cOfficial", "@cPrivate"})
                combo->addItem(QString::fromStdString(msg(key)));
            combo->setCurrentIndex(0);
        } else if (row.field == "EXT") {
            // EXT, CO and EXTCLASS take distinct values from their site tables, sorted ascending;
            // any other combo row falls to the cost-centre query.
            fill(combo, "SELECT DISTINCT mellek FROM \"mellek.dbf\" ORDER BY mellek");
        } else if (row.field == "CO") {
            fill(combo, "SELECT DISTINCT port FROM \"pabx4.dbf\" ORDER BY port");
        } else {
            fill(combo, "SELECT DISTINCT kod FROM \"csoport.dbf\" ORDER BY kod");
        }
    }
}

std::string TSetRepFilt::valueText(const Row& row) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(row.value))
        return edit->text().toStdString();
    auto* combo = qobject_cast<QComboBox*>(row.value);
    if (row.field == "OFFICIAL") {
        const int i = combo->currentIndex();
        // An index of 0 (anything) or -1 gives an empty value, so no OFFICIAL condition is added.
        return i > 0 && i < 4 ? kMarks[i] : "";
    }
    return combo->currentText().toStdString();
}

void TSetRepFilt::buildFilter()
{
    std::vector<lists::FilterCondition> conditions;
    for (const char* field : kConditionOrder) {
        // Every field in kConditionOrder has a row in kRows, so this search always finds one.
        const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.field == field; });
        std::string value = valueText(*row);
        if (value.empty())
            continue;
        // START and DUR entries, typed as hh:mm:ss, are converted with FixedTimeStrToSec and
        // compared as that number in text form.
        if (row->field == "START" || row->field == "DUR")
            value = std::to_string(FixedTimeStrToSec(value));
        static const lists::FilterOp kOps[] = {lists::FilterOp::Equal, lists::FilterOp::NotEqual, lists::FilterOp::Less,
                                               lists::FilterOp::Greater};
        static const lists::FilterOp kReversedOps[] = {lists::FilterOp::Equal, lists::FilterOp::NotEqual,
                                                       lists::FilterOp::Greater, lists::FilterOp::Less};
        // An operator combo with no current item (-1) counts as "=".
        const int op = std::max(0, row->op->currentIndex());
        conditions.push_back({row->field, (row->reversedOps ? kReversedOps : kOps)[op], value});
    }
    // The conditions follow kConditionOrder, not the dialog's row order, so OFFICIAL comes after
    // AREA and IMP after N_VAL.
    filter_ = lists::RecordFilter(std::move(conditions));
}

void TSetRepFilt::done(int result)
{
    // Only OK rebuilds the filter. Cancel keeps the filter of the last OK, while the entries keep
    // whatever was typed.
    if (result == QDialog::Accepted)
        buildFilter();
    QDialog::done(result);
}

}  // namespace klv
