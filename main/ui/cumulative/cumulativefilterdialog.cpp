/*
 * Builds the row filter of the cumulative list: one grid row per kRows entry with a label, an
 * operator box and a value field. The operator boxes and value fields are pushed into two vectors
 * in kRows order, so index i in either vector always belongs to kRows[i]. condition() turns each
 * row with a non-empty value into a RowCondition named by its column. The word table for the
 * labels is built from the same kRows entries.
 */
#include "main/ui/cumulative/cumulativefilterdialog.h"

#include "platform/words/wordtable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace klv {

namespace {

// One filter row: the data column, the label's object name and word key, its captions in two
// languages, and the value field's length limit.
struct FilterRow {
    // Goes into the condition unchanged and also names the row's widgets, "cb" plus this and "ed"
    // plus this.
    const char* column;
    const char* label;
    const char* hu;
    const char* en;
    int maxLength;  // 0: none
};

// The order here is the order of the grid rows and of the two widget vectors that condition()
// indexes.
constexpr FilterRow kRows[] = {
    {"EGYSEG", "lblEgyseg", "Egység:", "Unit:", 0},
    {"NEV", "lblNev", "Név:", "Name:", 11},
    {"INTDB", "lblIntDb", "Nemzetközi db.:", "International cnt:", 5},
    {"INTPR", "lblIntPr", "Nemzetközi díj:", "International price:", 8},
    {"MOBDB", "lblMobDb", "Mobil db:", "Cellular count:", 0},
    {"MOBPR", "lblMobPr", "Mobil díj:", "Cellular price:", 0},
    {"NATDB", "lblNatDb", "Belföldi darab:", "National count:", 16},
    {"NATPR", "lblNatPr", "Belföldi díj:", "National price:", 5},
    {"LOCDB", "lblLocDb", "Helyi darab:", "Local count:", 6},
    {"LOCPR", "lblLocPr", "Helyi díj:", "Local price:", 0},
    {"DB", "lblDb", "Össz darab:", "Total count:", 0},
    {"OSSZ", "lblOssz", "Össz díj:", "Total price:", 0},
};

const WordTable& filterWords()
{
    // Built once by a lambda that runs on first use: three fixed entries, then one per row label,
    // so a new row only needs its kRows entry.
    static const WordTable table = [] {
        WordTable t{{"%Form%", "Szűrő feltétel", "Filter conditions", ""},
                    {"btnClear", "&Törlés", "&Erase", ""},
                    {"btnOk", "&Ok", "&Ok", ""}};
        for (const FilterRow& r : kRows)
            t.add({r.label, r.hu, r.en, ""});
        return t;
    }();
    return table;
}

}  // namespace

TSetGongyFilt::TSetGongyFilt(QWidget* parent) : QDialog(parent)
{
    setObjectName("SetGongyFilt");
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (const FilterRow& r : kRows) {
        auto* label = new QLabel(this);
        label->setObjectName(r.label);
        auto* op = new QComboBox(this);
        op->setObjectName(QString("cb") + r.column);
        // The total price offers its operators in its own order.
        if (std::string(r.column) == "OSSZ")
            op->addItems({"=", "<>", ">", "<"});
        else
            op->addItems({"=", "<>", "<", ">"});
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString("ed") + r.column);
        if (r.maxLength > 0)
            edit->setMaxLength(r.maxLength);
        grid->addWidget(label, row, 0);
        grid->addWidget(op, row, 1);
        grid->addWidget(edit, row, 2);
        operators.push_back(op);
        values.push_back(edit);
        ++row;
    }
    auto* buttons = new QDialogButtonBox(this);
    // Added with empty text; its caption comes from the word table by the object name set next.
    QPushButton* clear = buttons->addButton(QString(), QDialogButtonBox::ResetRole);
    clear->setObjectName("btnClear");
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    connect(clear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    // The only button that closes the dialog with accept; Clear leaves it open.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    grid->addWidget(buttons, row, 0, 1, 3);
    filterWords().apply(this);
}

// Puts every operator back on "=" and empties every value, which makes condition() return nothing.
void TSetGongyFilt::btnClearClick()
{
    for (QComboBox* op : operators)
        op->setCurrentIndex(0);
    for (QLineEdit* e : values)
        e->clear();
}

std::vector<cumulative::RowCondition> TSetGongyFilt::condition() const
{
    std::vector<cumulative::RowCondition> out;
    // The value's text is used as typed, without trimming, so a value of only spaces still counts.
    // For example, NEV with "<>" and "Kov" gives {"NEV", "<>", "Kov"}.
    for (size_t i = 0; i < values.size(); ++i)
        if (!values[i]->text().isEmpty())
            out.push_back(
                {kRows[i].column, operators[i]->currentText().toStdString(), values[i]->text().toStdString()});
    return out;
}

}  // namespace klv
