/*
 * Maintains the dialling codes kept in the shared data. A two-column list shows each code and its
 * place, filtered by kind and ordered by code or name, beside edits for a code and its place name
 * and a search box that moves the selection. Clicking a line copies it into the edits. Typing a
 * code chooses between New, for a code the store lacks, and Modify, for a listed one; the buttons
 * write through DiallingCodes with the TavKod right. The File menu exports the codes to a CSV file
 * or imports one, with files picked through ChooseFile, and afterwards the place names and the
 * list are reloaded.
 */
#include "main/ui/masterdata/codewindow.h"

#include "main/core/masterdata/codefile.h"
#include "main/core/masterdata/diallingcodes.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/windowparts.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/savefiledialog.h"
#include "platform/notify/notifier.h"
#include "platform/rules/refusalwords.h"
#include "platform/words/wordtable.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace klv {

const WordTable& kodManWords()
{
    static const WordTable table = withRefusalWords({
        {"%Form%", "Kódok karbantartása", "Code management", ""},
        {"lbllbPrefix", "&Kódok", "&Prefixes", ""},
        {"lblcbFilter", "S&zűrés:", "&Filter:", ""},
        {"rgOrder", "&Sorrend", "&Order", ""},
        {"rbKod", "Kód", "Code", ""},
        {"rbNev", "Név", "Name", ""},
        {"lbledPrefix", "&Kód", "&Code", ""},
        {"lblcbName", "&Név", "&Name", ""},
        {"btnNew", "&Új", "&New", ""},
        {"btnModify", "&Módosít", "&Modify", ""},
        {"btnDelete", "&Töröl", "&Delete", ""},
        {"lbledSearch", "&Keresés", "&Search:", ""},
        {"mnuFile", "&Fájl", "&File", ""},
        {"mnuImport", "&Import", "&Import", ""},
        {"mnuExport", "&Export", "&Export", ""},
        {"@cFilters", "Mind\nHelyi\nTávolsági\nNemzetközi", "All\nLocal\nNational\nInternational", ""},
        {"@cImportError",
         "Error while importing. Message:", "Error while importing. Message:", "Error while importing. Message:"},
        {"@cExpFilter", "Csv files (*.csv);;All files (*)", "Csv files (*.csv);;All files (*)", ""},
        {"@cImpFilter", "CSV files (*.csv);;All files (*)", "CSV files (*.csv);;All files (*)", ""},
        {"@cInLine", "%1. sor", "line %1", ""},
        {"@cNoPlaceId", "Nem helységazonosító", "Not a place id", ""},
    });
    return table;
}

TfrmKodMan::TfrmKodMan(MainSettings& settings, RightProof<rights::TavKod> right, QWidget* parent)
    : QDialog(parent), s_(settings), right_(right)
{
    setObjectName("frmKodMan");
    setModal(true);
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu("mnuFile");
    file->setObjectName("mnuFile");
    menuItem(file, "mnuImport", kodManWords(), s_.LanguageIndex, [this] { mnuImportClick(); });
    menuItem(file, "mnuExport", kodManWords(), s_.LanguageIndex, [this] { mnuExportClick(); });

    lbPrefix = makeNamed<QTreeWidget>(this, "lbPrefix");
    lbPrefix->setColumnCount(2);
    lbPrefix->setHeaderHidden(true);
    lbPrefix->setRootIsDecorated(false);
    lbPrefix->header()->setSectionResizeMode(QHeaderView::Stretch);
    cbFilter = makeNamed<QComboBox>(this, "cbFilter");
    // Split at line breaks into the filter entries. FillList casts the chosen index to CodeKind,
    // so the entries must stay in that enum's order.
    cbFilter->addItems(kodManWords().qtext("@cFilters", s_.LanguageIndex).split('\n'));
    auto* rgOrder = makeNamed<QGroupBox>(this, "rgOrder");
    rbKod = makeNamed<QRadioButton>(rgOrder, "rbKod");
    rbNev = makeNamed<QRadioButton>(rgOrder, "rbNev");
    auto* orderLayout = new QHBoxLayout(rgOrder);
    orderLayout->addWidget(rbKod);
    orderLayout->addWidget(rbNev);
    rbKod->setChecked(true);
    edPrefix = makeNamed<QLineEdit>(this, "edPrefix");
    edPrefix->setMaxLength(16);
    cbName = makeNamed<QComboBox>(this, "cbName");
    cbName->setEditable(true);
    // Typing a place name does not add it to the choices; fillNames reloads them from the store.
    cbName->setInsertPolicy(QComboBox::NoInsert);
    // Inside run, like the other store calls of this dialog.
    run([this] {
        limitToColumn(edPrefix, s_.SharedDataPath, "kodok.db", "KOD");
        limitToColumn(cbName->lineEdit(), s_.SharedDataPath, "helynev.db", "Hely");
    });
    btnNew = makeNamed<QPushButton>(this, "btnNew");
    btnModify = makeNamed<QPushButton>(this, "btnModify");
    btnDelete = makeNamed<QPushButton>(this, "btnDelete");
    for (QPushButton* b : {btnNew, btnModify, btnDelete})
        b->setEnabled(false);
    edSearch = makeNamed<QLineEdit>(this, "edSearch");

    auto* side = new QFormLayout;
    side->addRow(labelFor(cbFilter), cbFilter);
    side->addRow(rgOrder);
    side->addRow(labelFor(edPrefix), edPrefix);
    side->addRow(labelFor(cbName), cbName);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnNew, btnModify, btnDelete})
        buttons->addWidget(b);
    side->addRow(buttons);
    side->addRow(labelFor(edSearch), edSearch);
    auto* left = new QVBoxLayout;
    left->addWidget(labelFor(lbPrefix));
    left->addWidget(lbPrefix, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addLayout(body);
    resize(640, 480);
    kodManWords().apply(this, s_.LanguageIndex);

    // A public, replaceable chooser: true asks for a file to save through askSaveFile, and false
    // asks for one to open. Both start in the shared data folder, and an empty choice gives
    // nullopt, so the menu action does nothing.
    ChooseFile = [this](bool save) -> std::optional<std::string> {
        const QString filter = kodManWords().qtext(save ? "@cExpFilter" : "@cImpFilter", s_.LanguageIndex);
        if (save)
            return askSaveFile(this, {}, qstr(s_.SharedDataPath), filter, "csv");
        const QString chosen = QFileDialog::getOpenFileName(this, {}, qstr(s_.SharedDataPath), filter);
        if (chosen.isEmpty())
            return std::nullopt;
        return text(chosen);
    };
    connect(cbFilter, &QComboBox::activated, this, [this] { run([this] { FillList(); }); });
    connect(rbKod, &QRadioButton::clicked, this, [this] { run([this] { FillList(); }); });
    connect(rbNev, &QRadioButton::clicked, this, [this] { run([this] { FillList(); }); });
    // Only clicks fill the edits; selections made by the code do not.
    connect(lbPrefix, &QTreeWidget::itemClicked, this, [this] { lbPrefixClick(); });
    connect(edPrefix, &QLineEdit::textEdited, this, [this] { run([this] { edPrefixChange(); }); });
    // Any edit of the place name enables Modify while a line is current. lbPrefixClick blocks this
    // signal, so filling the name does not enable it.
    connect(cbName, &QComboBox::editTextChanged, this, [this] { btnModify->setEnabled(lbPrefix->currentItem()); });
    connect(btnNew, &QPushButton::clicked, this, [this] { run([this] { btnNewClick(); }); });
    connect(btnModify, &QPushButton::clicked, this, [this] { run([this] { btnModifyClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { run([this] { btnDeleteClick(); }); });
    connect(edSearch, &QLineEdit::textChanged, this, [this] { edSearchChange(); });
}

void TfrmKodMan::run(const std::function<void()>& handler) { runGuarded(kodManWords(), s_.LanguageIndex, handler); }

void TfrmKodMan::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    run([this] { FormActivate(); });
}

void TfrmKodMan::fillNames()
{
    const QSignalBlocker block(cbName);
    // The typed text survives the reload of the choices.
    const QString typed = cbName->currentText();
    cbName->clear();
    for (const std::string& name : DiallingCodes(s_.SharedDataPath).placeNames())
        cbName->addItem(qstr(name));
    // No choice is picked; the typed text is put back as it was.
    cbName->setCurrentIndex(-1);
    cbName->setEditText(typed);
}

void TfrmKodMan::FormActivate()
{
    fillNames();
    // Every showing resets the filter to its first entry and the order to code.
    cbFilter->setCurrentIndex(0);
    rbKod->setChecked(true);
    FillList();
}

void TfrmKodMan::FillList()
{
    // With no filter entry chosen (-1), std::max turns the index into the first kind.
    const auto lines = DiallingCodes(s_.SharedDataPath)
                           .lines(static_cast<CodeKind>(std::max(cbFilter->currentIndex(), 0)),
                                  rbNev->isChecked() ? CodeOrder::Name : CodeOrder::Code);
    const QSignalBlocker block(lbPrefix);
    lbPrefix->clear();
    QTreeWidgetItem* chosen = nullptr;
    for (const CodeLine& l : lines) {
        auto* item = new QTreeWidgetItem(lbPrefix, {qstr(l.code), qstr(l.place)});
        // The line whose code equals the typed code becomes current again, so a reload keeps the
        // selection; signals are blocked meanwhile.
        if (!typedKey(edPrefix->text()).isEmpty() && item->text(0) == typedKey(edPrefix->text()))
            chosen = item;
    }
    if (chosen)
        lbPrefix->setCurrentItem(chosen);
}

void TfrmKodMan::lbPrefixClick()
{
    const QTreeWidgetItem* item = lbPrefix->currentItem();
    if (!item)
        return;
    edPrefix->setText(item->text(0));
    const QSignalBlocker block(cbName);
    cbName->setEditText(item->text(1));
    // The edits now hold a stored line, so only Delete applies until something is typed.
    btnNew->setEnabled(false);
    btnModify->setEnabled(false);
    btnDelete->setEnabled(true);
}

void TfrmKodMan::edPrefixChange()
{
    const QString code = typedKey(edPrefix->text());
    // The match is exact and case-sensitive.
    const QList<QTreeWidgetItem*> same = lbPrefix->findItems(code, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A code the filter hides is stored all the same: New is for a code not stored at all.
    const bool stored = !same.isEmpty() || (!code.isEmpty() && DiallingCodes(s_.SharedDataPath).exists(text(code)));
    // For example, with the Local filter hiding a stored code, typing that code finds no line but
    // exists is true, so New and Modify are both off.
    btnNew->setEnabled(!code.isEmpty() && !stored);
    btnModify->setEnabled(!same.isEmpty());
    // The selection follows the typed code without firing the list's signals.
    if (!same.isEmpty()) {
        const QSignalBlocker block(lbPrefix);
        lbPrefix->setCurrentItem(same.front());
    }
}

void TfrmKodMan::btnNewClick()
{
    DiallingCodes(s_.SharedDataPath)
        .add(right_, text(typedKey(edPrefix->text())), text(typedKey(cbName->currentText())));
    // fillNames comes first so that a new place name joins the choices.
    fillNames();
    FillList();
    // The code is listed now: New is off for it, Modify on.
    edPrefixChange();
    edPrefix->setFocus();
}

void TfrmKodMan::btnModifyClick()
{
    QTreeWidgetItem* item = lbPrefix->currentItem();
    if (!item)
        return;
    const QString place = typedKey(cbName->currentText());
    // Only the place changes, so the line is updated in place instead of reloading the list.
    DiallingCodes(s_.SharedDataPath).setPlace(right_, text(item->text(0)), text(place));
    item->setText(1, place);
    fillNames();
    lbPrefix->setFocus();
}

void TfrmKodMan::btnDeleteClick()
{
    QTreeWidgetItem* item = lbPrefix->currentItem();
    if (!item)
        return;
    DiallingCodes(s_.SharedDataPath).remove(right_, text(item->text(0)));
    // Deleting the item removes it from the tree. Delete stays on only if another line became
    // current.
    delete item;
    btnDelete->setEnabled(lbPrefix->currentItem() != nullptr);
    lbPrefix->setFocus();
}

void TfrmKodMan::edSearchChange()
{
    // Empty text leaves the selection alone.
    const QString sought = edSearch->text();
    if (sought.isEmpty())
        return;
    // Searches only the listed codes and stops at the first one containing the text, ignoring
    // case. The edits are not filled, since lbPrefixClick follows clicks only.
    for (int i = 0; i < lbPrefix->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lbPrefix->topLevelItem(i);
        if (item->text(0).contains(sought, Qt::CaseInsensitive)) {
            const QSignalBlocker block(lbPrefix);
            lbPrefix->setCurrentItem(item);
            lbPrefix->scrollToItem(item, QAbstractItemView::PositionAtCenter);
            return;
        }
    }
}

void TfrmKodMan::mnuExportClick()
{
    const auto file = ChooseFile ? ChooseFile(true) : std::nullopt;
    if (!file)
        return;
    const std::string content = exportCodeFile(s_.SharedDataPath);
    // A failed write shows its error; nothing else changes.
    if (const FsResult written = writeFileAtomic(*file, content); !written)
        showError(written.error);
}

std::string TfrmKodMan::importRefusal(const CodeFileError& e) const
{
    const WordTable& words = kodManWords();
    std::string why = (e.key().empty() ? std::string() : words.text(e.key(), s_.LanguageIndex)) + e.detail();
    if (e.line() > 0)
        why = words.qtext("@cInLine", s_.LanguageIndex).arg(e.line()).toStdString() + " (" + e.lineText() + "): " + why;
    return why;
}

void TfrmKodMan::mnuImportClick()
{
    const auto file = ChooseFile ? ChooseFile(false) : std::nullopt;
    // A cancelled choice or a missing file ends the action silently.
    if (!file || !paths::fileExists(*file))
        return;
    {
        // The busy cursor covers only the reading and the import.
        BusyCursor cursor;
        const FileRead read = readFileBytes(*file);
        try {
            if (!read.result.ok())
                throw CodeFileError(read.result.error);
            importCodeFile(right_, s_.SharedDataPath, read.bytes);
        } catch (const CodeFileError& e) {
            showError(kodManWords().text("@cImportError", s_.LanguageIndex) + " " + importRefusal(e));
        }
    }
    // Reloaded after success and after a refusal alike, once the busy cursor is gone.
    fillNames();
    FillList();
}

}  // namespace klv
