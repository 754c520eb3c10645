/*
 * Edits the stored batch jobs one at a time, through a record navigator, six tab pages of controls
 * and two status labels. The constructor runs the batch table checks, builds every page, applies
 * the word table, then fills the sites and the column sample and shows the first job. showJob
 * clamps the index into ids_ and showCurrent loads that record into shown_ and writes it into
 * every control. sbPostClick reads the controls back into a copy of shown_ through readControls,
 * saves it with the chosen units and mails, and reloads. siteFolder_ and the checked rgUnit button
 * decide which units the units page lists. LeaveCheck keeps the focus in an edit whose text is
 * refused.
 */
#include "main/ui/jobs/batchjobdialog.h"

#include "common/clock.h"
#include "common/money.h"
#include "common/timetext.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/tables/tablechecks.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace klv {

// Keys match the object names the build functions give, e.g. "rgHet0" is the first button
// radioGroup makes for rgHet. Message keys start with "@c", and "cbLtipus.N" holds the combo
// items; msg fetches both. Each row holds a key and then one text per language index.
const WordTable& batchDlgWords()
{
    // A function-local static: built on the first call, and the returned reference stays valid for
    // the rest of the program.
    static const WordTable table{
        {"%Form%", "Kötegelt feldolgozás", "Batch processing", ""},
        {"sbFirst.Hint", "Első", "First task", ""},
        {"sbPrev.Hint", "Előző", "Prior task", ""},
        {"sbNext.Hint", "Következő", "Next task", ""},
        {"sbLast.Hint", "Utolsó", "Last task", ""},
        {"sbInsert.Hint", "Új munka", "New task", ""},
        {"sbDelete.Hint", "Törlés", "Delete task", ""},
        {"sbPost.Hint", "Jóváhagy", "Confirm", ""},
        {"sbCancel.Hint", "Elvet", "Cancel", ""},
        {"sbPost", "&Ok", "&Ok", ""},
        {"btnOk", "&Ok", "&Ok", ""},
        {"tsAlap", "Alap", "General", ""},
        {"tsIdopont", "Idöpont", "Time", ""},
        {"tsEgysegek", "Egységek", "Units", ""},
        {"tsOszlopok", "Oszlopok", "Columns", ""},
        {"tsFormat", "Formátum és E-Mail", "Format && E-Mail", ""},
        {"tsListak", "Listák", "Reports", ""},
        {"Label11", "Központ:", "Site:", ""},
        {"Label9", "Típus:", "Type:", ""},
        {"Label15", "Göngyölítési alsó értékhatár:", "Cumulation lower limit:", ""},
        {"Label14", "Göngyöltből részletes határ:", "Detail limit from cumulation:", ""},
        {"@cOutlierLimit", "Kiugró hívás értékhatár:", "High price call limit:", ""},
        {"Label16", "Részletezési határ:", "Detail limit:", ""},
        {"Label17", "Időtartam:", "Period:", ""},
        {"Label18", "Napi időtartam:", "Daily period:", ""},
        {"Label5", "Indítási idö:", "Start time:", ""},
        {"gbGfile", "Összesítő lista neve", "Name of the summary list", ""},
        {"gbFilter", "Szűrés", "Filter", ""},
        {"cbInter", "Nemzetközi", "International", ""},
        {"cbMobil", "Mobil", "Mobile", ""},
        {"cbNation", "Belföldi", "National", ""},
        {"cbLocal", "Helyi", "Local", ""},
        {"cbAccount", "Témakódos", "With account", ""},
        {"cbPinkod", "Pinkódos", "With PIN", ""},
        {"cbPrivat", "Magán", "Private", ""},
        {"cbOffic", "Hivatalos", "Official", ""},
        {"cbLtipus.0", "Normál", "Normal", ""},
        {"cbLtipus.1", "Kiugró hívások", "High price calls", ""},
        {"cbLtipus.2", "Csak lista", "Only list", ""},
        {"rgUnit", "Lista típus", "List type", ""},
        {"rgUnit0", "Mellék", "Extension", ""},
        {"rgUnit1", "Költségh./M", "Dept./Ext.", ""},
        {"rgUnit2", "Fővonal", "CO line", ""},
        {"rgUnit3", "Pinkód", "PIN", ""},
        {"rgUnit4", "Költségh./Pin", "Dept./PIN", ""},
        {"rgUnit5", "Témakód", "Account", ""},
        {"rgAlkalom", "Alkalom", "Occasion", ""},
        {"rgAlkalom0", "Egyszeri", "Once", ""},
        {"rgAlkalom1", "Havonta", "Monthly", ""},
        {"rgAlkalom2", "Hetente", "Weekly", ""},
        {"rgAlkalom3", "Naponta", "Daily", ""},
        {"rgHonap", "Napok", "Days", ""},
        {"rgHet", "Hét", "Week", ""},
        {"rgHet0", "Hétfő", "Monday", ""},
        {"rgHet1", "Kedd", "Tuesday", ""},
        {"rgHet2", "Szerda", "Wednesday", ""},
        {"rgHet3", "Csütörtök", "Thursday", ""},
        {"rgHet4", "Péntek", "Friday", ""},
        {"rgHet5", "Szombat", "Saturday", ""},
        {"rgHet6", "Vasárnap", "Sunday", ""},
        {"Label4", "Egységek", "Units", ""},
        {"Label2", "Kiválasztottak", "Selected", ""},
        {"AddOneBtn.Hint", "Hozzáad", "Add", ""},
        {"DelOneBtn.Hint", "Eltávolít", "Remove", ""},
        {"AddAllBtn.Hint", "Mindet hozzáad", "Add all", ""},
        {"DelAllBtn.Hint", "Mindet eltávolít", "Remove all", ""},
        {"Label1", "Mező sorrend minta", "Field order sample", ""},
        {"cbV0", "Mellék", "Extension", ""},
        {"cbV1", "Dátum", "Date", ""},
        {"cbV2", "Start", "Start", ""},
        {"cbV3", "Tartam", "Duration", ""},
        {"cbV4", "Hívott szám", "Called number", ""},
        {"cbV5", "Fővonal", "CO line", ""},
        {"cbV6", "Impulzus", "Pulses", ""},
        {"cbV7", "Átadás", "Transfer", ""},
        {"cbV8", "Pinkód", "PIN", ""},
        {"cbV9", "Témakód", "Account", ""},
        {"cbV10", "Körzet", "Area", ""},
        {"cbV11", "Típus", "Type", ""},
        {"cbV12", "Számla", "Price", ""},
        {"cbV13", "Csoport", "Department", ""},
        {"cbV14", "Irány", "Direction", ""},
        {"cbV15", "Nod", "Node", ""},
        {"cbV16", "Díj körzet", "Price zone", ""},
        {"tblSorrendEXT", "Mellék", "Extension", ""},
        {"tblSorrendDDATE", "Dátum", "Date", ""},
        {"tblSorrendSTART", "Start", "Start", ""},
        {"tblSorrendDUR", "Tartam", "Duration", ""},
        {"tblSorrendCALLED", "Hívott szám", "Called number", ""},
        {"tblSorrendCO", "Fővonal", "CO line", ""},
        {"tblSorrendIMP", "Impulzus", "Pulses", ""},
        {"tblSorrendTRF", "Átadás", "Transfer", ""},
        {"tblSorrendPIN", "Pinkód", "PIN", ""},
        {"tblSorrendACC", "Témakód", "Account", ""},
        {"tblSorrendAREA", "Körzet", "Area", ""},
        {"tblSorrendOFFICIAL", "Típus", "Type", ""},
        {"tblSorrendN_VAL", "Számla", "Price", ""},
        {"tblSorrendEXTCLASS", "Csoport", "Department", ""},
        {"tblSorrendOUT", "Irány", "Direction", ""},
        {"tblSorrendNOD", "Nod", "Node", ""},
        {"tblSorrendDK", "Díj körzet", "Price zone", ""},
        {"rgFormat", "Formátum", "Format", ""},
        {"rgFormat0", "Kalvora", "Kalvora", ""},
        {"rgFormat1", "Excel", "Excel", ""},
        {"rgFormat2", "Tagolt szöveg (csv)", "Delimited text (csv)", ""},
        {"rgFormat3", "Text", "Text", ""},
        {"rgFormat4", "Html", "Html", ""},
        {"rgFormat5", "MS-Office 2003 XML", "MS-Office 2003 XML", ""},
        {"lblDescription", "&Leírás:", "&Description:", ""},
        {"gbMail", "E-mail", "E-mail", ""},
        {"btnAdd", "Hozzáad", "Add", ""},
        {"btnDel", "Töröl", "Delete", ""},
        {"@cJob", "Munka: ", "Task: ", ""},
        {"@cStatus", "Státusz: ", "Status: ", ""},
        {"@cDone", "Kész", "Done", ""},
        {"@cNew", "Uj", "New", ""},
        {"@cClosed", " (Lezárva)", " (Closed)", ""},
        {"@cCloseJob", "Lezárjam a munkát ?", "Close the task ?", ""},
        {"@cDeleteJob", "Törli a munkát ?", "Delete the task ?", ""},
        {"@cNotNumber", "Nem numerikus érték!!!", "Not a numeric value!!!", ""},
        {"@cBadDate", "Hibás dátum vagy időpont!", "Invalid date or time!", ""},
        {"@cMonth1", "Január", "January", ""},
        {"@cMonth2", "Február", "February", ""},
        {"@cMonth3", "Március", "March", ""},
        {"@cMonth4", "Április", "April", ""},
        {"@cMonth5", "Május", "May", ""},
        {"@cMonth6", "Június", "June", ""},
        {"@cMonth7", "Július", "July", ""},
        {"@cMonth8", "Augusztus", "August", ""},
        {"@cMonth9", "Szeptember", "September", ""},
        {"@cMonth10", "Október", "October", ""},
        {"@cMonth11", "November", "November", ""},
        {"@cMonth12", "December", "December", ""},
    };
    return table;
}

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Pads to at least two characters with zeros and never cuts: 7 gives "07" and 123 stays "123".
QString twoDigits(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

// Keeps the focus in an edit that is left with a text its check refuses. The check runs when the
// focus goes to another control of the window, not when the window itself loses it.
class LeaveCheck : public QObject {
public:
    // Parented to the edit, so the filter is deleted together with the edit.
    LeaveCheck(QLineEdit* edit, std::function<bool()> check) : QObject(edit), check_(std::move(check))
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // checking_ stops re-entry: a check may open an error box (see limitEdit), which moves the
        // focus and would send this edit another FocusOut while the first check is still running.
        if (event->type() == QEvent::FocusOut && !checking_) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A window deactivation, or a popup such as an opened combo list, is not a move to
            // another control, so no check runs. This also lets the error box itself open without
            // setting off a new check.
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                return QObject::eventFilter(watched, event);
            checking_ = true;
            if (!check_())
                QTimer::singleShot(0, watched, [edit = static_cast<QLineEdit*>(watched)] { takeBack(edit); });
            checking_ = false;
        }
        // The filter never swallows the FocusOut; the edit still handles its own focus loss.
        return QObject::eventFilter(watched, event);
    }

private:
    // Once the focus change has ended: the list a click on a combo box opened closes, the page
    // that holds the edit comes forward again, and the edit gets the focus.
    static void takeBack(QLineEdit* edit)
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            // Brings the dialog back to the active window after the popup closes, so the setFocus
            // below takes effect there.
            edit->activateWindow();
        }
        // Walks up every ancestor, so each tab widget in the chain, nested ones included, switches
        // to the page that contains the edit.
        for (QWidget* up = edit->parentWidget(); up; up = up->parentWidget())
            if (auto* pages = qobject_cast<QTabWidget*>(up))
                for (int i = 0; i < pages->count(); ++i)
                    if (pages->widget(i)->isAncestorOf(edit))
                        pages->setCurrentIndex(i);
        edit->setFocus();
    }

    // Returns false to refuse the text. When it accepts, it may rewrite the text, as the padding
    // checks do.
    std::function<bool()> check_;
    bool checking_ = false;
};

// A date or time edit: digits typed over the ones there. Entering it, by a click too, selects its
// first character, so that the digits typed go in from the start instead of being dropped at
// the end of a full field.
class OvertypeEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // The base handler runs first, so the selection is set after Qt's own focus handling and is
    // not undone by it.
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        // Only a focus that a mouse click brought sets clicked_; entering with Tab selects the
        // character once and the mouse handlers leave the edit alone.
        clicked_ = event->reason() == Qt::MouseFocusReason;
        setSelection(0, 1);
    }
    // The click that brings the focus puts the caret where it lands; the first character is
    // selected again after it.
    void mousePressEvent(QMouseEvent* event) override
    {
        QLineEdit::mousePressEvent(event);
        // Without this, the press would move the caret to the click point and lose the selection
        // set on focus-in.
        if (clicked_)
            setSelection(0, 1);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLineEdit::mouseReleaseEvent(event);
        if (clicked_)
            setSelection(0, 1);
        // Cleared on release, so later clicks in an edit that already has the focus place the
        // caret normally.
        clicked_ = false;
    }

private:
    bool clicked_ = false;
};

// Trims the text and reads it as an integer. An empty or partly non-numeric text, e.g. "1a", gives
// nullopt.
std::optional<int> number(const QLineEdit* e)
{
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Accepts a comma as the decimal separator: "12,5" becomes "12.5" and reads as 12.5. A text such
// as "1,2,3" becomes "1.2.3", fails and gives nullopt, and so does a non-finite result.
std::optional<double> decimal(const QLineEdit* e)
{
    QString t = e->text().trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

}  // namespace

// The order matters: the tables are checked first, the pages are built, the word table is applied
// once all named children exist, the combo items are added, and only then is any data loaded.
TBatchDlg::TBatchDlg(const MainSettings& settings, TableChecks& checks, RightProof<rights::BatchSet> right,
                     QWidget* parent)
    : QDialog(parent), settings_(settings), store_(settings.SharedDataPath), right_(right)
{
    setObjectName("BatchDlg");
    setModal(true);
    // One TableCheckCall for each batch table, all on the shared data path, made before any job or
    // site is read.
    for (const char* check :
         {"CHKDB_BATMAINDB", "CHKDB_BATUNITDB", "CHKDB_BATFILEDB", "CHKDB_BATMAILDB", "CHKDB_BATNODSDB"})
        checks.run(TableCheckCall{check, settings_.SharedDataPath, {}, {}, {}});

    auto* layout = new QVBoxLayout(this);
    auto* nav = new QWidget(this);
    nav->setObjectName("pnlNavigation");
    buildNavigation(nav);
    layout->addWidget(nav);

    BatchNotebook = new QTabWidget(this);
    BatchNotebook->setObjectName("BatchNotebook");
    // Each tab title is the word-table key and matches the page's object name.
    BatchNotebook->addTab(buildGeneralPage(), "tsAlap");
    BatchNotebook->addTab(buildTimePage(), "tsIdopont");
    BatchNotebook->addTab(buildUnitsPage(), "tsEgysegek");
    BatchNotebook->addTab(buildColumnsPage(), "tsOszlopok");
    BatchNotebook->addTab(buildFormatPage(), "tsFormat");
    BatchNotebook->addTab(buildListsPage(), "tsListak");
    layout->addWidget(BatchNotebook, 1);

    auto* status = new QHBoxLayout;
    // StatusBar[0], the job counter, takes only the width it needs (stretch 0); StatusBar[1], the
    // status, gets the rest.
    for (int i = 0; i < 2; ++i) {
        StatusBar[i] = new QLabel(this);
        StatusBar[i]->setObjectName(QStringLiteral("StatusBar%1").arg(i));
        StatusBar[i]->setFrameShape(QFrame::StyledPanel);
        status->addWidget(StatusBar[i], i == 0 ? 0 : 1);
    }
    layout->addLayout(status);

    batchDlgWords().apply(this, settings_.LanguageIndex);
    // The item index is the list kind: it is stored as ltype, and showListKind treats 1 and 2
    // specially.
    for (int i = 0; i < 3; ++i)
        cbLtipus->addItem(qs(msg("cbLtipus." + std::to_string(i))));
    // Index 0 is January; readers add 1 to get the month number, and showCurrent subtracts 1 when
    // it writes.
    for (QComboBox* months : {cbStartHo, cbEndHo, cbMunkaho})
        for (int m = 1; m <= 12; ++m)
            months->addItem(qs(msg("@cMonth" + std::to_string(m))));
    resize(760, 560);

    // Every activation in the old window: the sites, the sample, the first job.
    for (const std::string& name : store_.siteNames())
        SystemCombo->addItem(qs(name));
    // The sample and the job load are separate run calls, so one can fail without keeping the
    // other from happening.
    run([this] { loadSample(); });
    BatchNotebook->setCurrentIndex(0);
    run([this] {
        ids_ = store_.jobIds();
        // With no jobs this shows index -1, which clears the status labels and disables the pages.
        showJob(ids_.empty() ? -1 : 0);
    });
}

std::string TBatchDlg::msg(std::string_view key) const { return batchDlgWords().text(key, settings_.LanguageIndex); }

void TBatchDlg::run(const std::function<void()>& handler) { runShowingErrors(handler); }

// ---- building ---------------------------------------------------------------------------------

void TBatchDlg::buildNavigation(QWidget* panel)
{
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    // Takes a member-function pointer. Every click calls its handler through run, like the other
    // handlers.
    const auto button = [&](QToolButton*& b, const char* name, const char* caption, void (TBatchDlg::*handler)()) {
        b = new QToolButton(panel);
        b->setObjectName(name);
        b->setText(QString::fromUtf8(caption));
        b->setMinimumWidth(36);
        row->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, handler] { run([this, handler] { (this->*handler)(); }); });
    };
    button(sbFirst, "sbFirst", "<<", &TBatchDlg::sbFirstClick);
    button(sbPrev, "sbPrev", "<", &TBatchDlg::sbPrevClick);
    button(sbNext, "sbNext", ">", &TBatchDlg::sbNextClick);
    button(sbLast, "sbLast", ">>", &TBatchDlg::sbLastClick);
    button(sbInsert, "sbInsert", "+", &TBatchDlg::sbInsertClick);
    button(sbDelete, "sbDelete", "-", &TBatchDlg::sbDeleteClick);
    button(sbPost, "sbPost", "&Ok", &TBatchDlg::sbPostClick);
    button(sbCancel, "sbCancel", "X", &TBatchDlg::sbCancelClick);
    row->addStretch(1);
    btnOk = new QPushButton(panel);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    row->addWidget(btnOk);
    // Closes without saving.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

QGroupBox* TBatchDlg::radioGroup(const char* name, int count, int columns)
{
    auto* box = new QGroupBox(this);
    box->setObjectName(name);
    auto* grid = new QGridLayout(box);
    auto* group = new QButtonGroup(box);
    group->setObjectName(QString::fromLatin1(name) + "Buttons");
    // Buttons fill column by column, with rows = ceil(count / columns). For rgHonap, 31 in 7
    // columns gives 5 rows, so button i goes to row i % 5 and column i / 5, and days 1 to 5 make
    // up the first column.
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
        auto* r = new QRadioButton(QString::number(i + 1), box);
        r->setObjectName(QString::fromLatin1(name) + QString::number(i));
        // The button id equals its 0-based index; itemIndex and setItemIndex rely on this.
        group->addButton(r, i);
        grid->addWidget(r, i % rows, i / rows);
    }
    return box;
}

int TBatchDlg::itemIndex(QGroupBox* group) const
{
    // The box holds one button group, the one radioGroup made. checkedId gives -1 while no button
    // is checked.
    auto* buttons = group->findChild<QButtonGroup*>();
    return buttons ? buttons->checkedId() : -1;
}

// setChecked does not emit idClicked, so loading a job this way does not fire the rgUnit handler
// that clears the chosen units.
void TBatchDlg::setItemIndex(QGroupBox* group, int index)
{
    auto* buttons = group->findChild<QButtonGroup*>();
    if (!buttons)
        return;
    QAbstractButton* b = buttons->button(index);
    if (!b)
        b = buttons->button(0);  // a value outside the items selects the first
    if (b)
        b->setChecked(true);
}

QLineEdit* TBatchDlg::twoDigitEdit(const char* name, int maximum)
{
    auto* e = new OvertypeEdit(this);
    e->setObjectName(name);
    // A maximum above 99 means a year and gets four digits; days, hours and minutes get two.
    const int digits = maximum > 99 ? 4 : 2;
    // Digits only, typed over the ones there.
    e->setInputMask(QString(digits, QLatin1Char('9')));
    e->setMaxLength(digits);
    // The width fits the digits plus two more zero widths, for the frame and the caret.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(digits + 2, QLatin1Char('0'))));
    // Only hours (23) and minutes (59) get range checks; a day is corrected by fixDay instead, and
    // a year is not checked here.
    if (maximum <= 59) {
        // Hours and minutes stay in their range while typed, and two digits when left.
        connect(e, &QLineEdit::textEdited, this, [e, maximum] {
            if (const auto v = number(e); v && *v > maximum)
                e->setText(twoDigits(maximum));
        });
        // An empty text is refused and the focus stays. An accepted text is padded, e.g. "5"
        // becomes "05".
        new LeaveCheck(e, [e, maximum] {
            const auto v = number(e);
            if (!v || *v < 0 || *v > maximum)
                return false;
            e->setText(twoDigits(*v));
            return true;
        });
    }
    return e;
}

QLineEdit* TBatchDlg::limitEdit(const char* name)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    // The validator allows only these characters, in any order. A text such as "1-2" can be typed,
    // and the leave check then refuses it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.,]*")), e));
    new LeaveCheck(e, [this, e] {
        const auto v = decimal(e);
        if (!v) {
            showError(msg("@cNotNumber"));
            return false;
        }
        // An accepted value is rewritten with two decimals, so "12,5" shows as 12.5 with two
        // decimal places.
        e->setText(qs(formatFixed(*v, 2)));
        return true;
    });
    return e;
}

// Left empty; the constructor adds the month names once the word table is applied.
QComboBox* TBatchDlg::monthCombo(const char* name)
{
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    return c;
}

QWidget* TBatchDlg::buildGeneralPage()
{
    auto* page = new QWidget(this);
    page->setObjectName("tsAlap");
    auto* grid = new QGridLayout(page);
    // The label's text starts as its key, which is also its object name.
    const auto label = [&](const char* name, QWidget* buddy) {
        auto* l = new QLabel(name, page);
        l->setObjectName(name);
        l->setBuddy(buddy);
        return l;
    };

    SystemCombo = new QComboBox(page);
    SystemCombo->setObjectName("SystemCombo");
    cbLtipus = new QComboBox(page);
    cbLtipus->setObjectName("cbLtipus");
    edMinLim = limitEdit("edMinLim");
    edGRlimit = limitEdit("edGRlimit");
    edRlimit = limitEdit("edRlimit");
    auto* form = new QFormLayout;
    form->addRow(label("Label11", SystemCombo), SystemCombo);
    form->addRow(label("Label9", cbLtipus), cbLtipus);
    form->addRow(label("Label15", edMinLim), edMinLim);
    Label14 = label("Label14", edGRlimit);
    form->addRow(Label14, edGRlimit);
    form->addRow(label("Label16", edRlimit), edRlimit);
    grid->addLayout(form, 0, 0);

    rgUnit = radioGroup("rgUnit", 6, 2);
    grid->addWidget(rgUnit, 0, 1);

    // The member pointers are passed by reference and filled here. Names come from the prefix,
    // e.g. "Start" gives edStartEv, cbStartHo, edStartNap, edStartOra and edStartPerc.
    const auto dateRow = [&](QLineEdit*& year, QComboBox*& month, QLineEdit*& day, QLineEdit*& hour, QLineEdit*& minute,
                             const char* prefix) {
        auto* row = new QHBoxLayout;
        const std::string p = prefix;
        year = twoDigitEdit(("ed" + p + "Ev").c_str(), 9999);
        month = monthCombo(("cb" + p + "Ho").c_str());
        day = twoDigitEdit(("ed" + p + "Nap").c_str(), 99);
        hour = twoDigitEdit(("ed" + p + "Ora").c_str(), 23);
        minute = twoDigitEdit(("ed" + p + "Perc").c_str(), 59);
        for (QWidget* w : std::initializer_list<QWidget*>{year, month, day})
            row->addWidget(w);
        row->addSpacing(8);
        row->addWidget(hour);
        row->addWidget(new QLabel(":", page));
        row->addWidget(minute);
        row->addStretch(1);
        // A day the month lacks steps down when the day or the month is left.
        const auto fixDay = [year, month, day] {
            const auto y = number(year);
            const auto d = number(day);
            if (y && d)
                day->setText(twoDigits(jobs::existingDay(*y, month->currentIndex() + 1, *d)));
            // Always accepts, so a day is never refused on leaving, only corrected; if the year or
            // the day is not a number, it is left as typed.
            return true;
        };
        new LeaveCheck(day, fixDay);
        // activated fires only on the user's choice, not on showCurrent's setCurrentIndex, so
        // loading a job never rewrites its day.
        connect(month, &QComboBox::activated, this, [fixDay] { fixDay(); });
        return row;
    };
    auto* period = new QGridLayout;
    auto* lblPeriod = label("Label17", nullptr);
    period->addWidget(lblPeriod, 0, 0);
    period->addLayout(dateRow(edStartEv, cbStartHo, edStartNap, edStartOra, edStartPerc, "Start"), 0, 1);
    period->addLayout(dateRow(edEndEv, cbEndHo, edEndNap, edEndOra, edEndPerc, "End"), 1, 1);
    auto* daily = new QHBoxLayout;
    edNapiSOra = twoDigitEdit("edNapiSOra", 23);
    edNapiSPerc = twoDigitEdit("edNapiSPerc", 59);
    edNapiEOra = twoDigitEdit("edNapiEOra", 23);
    edNapiEPerc = twoDigitEdit("edNapiEPerc", 59);
    daily->addWidget(edNapiSOra);
    daily->addWidget(new QLabel(":", page));
    daily->addWidget(edNapiSPerc);
    daily->addWidget(new QLabel(" - ", page));
    daily->addWidget(edNapiEOra);
    daily->addWidget(new QLabel(":", page));
    daily->addWidget(edNapiEPerc);
    daily->addStretch(1);
    period->addWidget(label("Label18", edNapiSOra), 2, 0);
    period->addLayout(daily, 2, 1);
    grid->addLayout(period, 1, 0, 1, 2);

    auto* gfile = new QGroupBox(page);
    gfile->setObjectName("gbGfile");
    auto* gfileRow = new QHBoxLayout(gfile);
    edGfile = new QLineEdit(gfile);
    edGfile->setObjectName("edGfile");
    // The summary list name holds at most 30 characters.
    edGfile->setMaxLength(30);
    gfileRow->addWidget(edGfile);
    grid->addWidget(gfile, 2, 0);

    auto* filter = new QGroupBox(page);
    filter->setObjectName("gbFilter");
    auto* filterGrid = new QGridLayout(filter);
    int n = 0;
    // n indexes the parallel names array and places the boxes column by column: 4 rows and 2
    // columns.
    for (QCheckBox** box : {&cbInter, &cbMobil, &cbNation, &cbLocal, &cbAccount, &cbPinkod, &cbPrivat, &cbOffic}) {
        static const char* const names[] = {"cbInter",   "cbMobil",  "cbNation", "cbLocal",
                                            "cbAccount", "cbPinkod", "cbPrivat", "cbOffic"};
        *box = new QCheckBox(filter);
        (*box)->setObjectName(names[n]);
        filterGrid->addWidget(*box, n % 4, n / 4);
        ++n;
    }
    grid->addWidget(filter, 2, 1);
    grid->setRowStretch(3, 1);

    connect(cbLtipus, &QComboBox::activated, this, [this] { showListKind(); });
    // The site's folder is looked up by name, with the shared data path as the fallback. The
    // chosen units are cleared because their codes belong to the old site's list.
    connect(SystemCombo, &QComboBox::activated, this, [this] {
        run([this] {
            siteFolder_ =
                store_.siteFolder(SystemCombo->currentText().toStdString()).value_or(settings_.SharedDataPath);
            DListBox->clear();
            refillSources();
        });
    });
    // The unit kind decides what the codes mean, so a new kind empties the chosen list and refills
    // the sources for that kind.
    connect(rgUnit->findChild<QButtonGroup*>(), &QButtonGroup::idClicked, this, [this] {
        run([this] {
            DListBox->clear();
            refillSources();
        });
    });
    return page;
}

QWidget* TBatchDlg::buildTimePage()
{
    auto* page = new QWidget(this);
    page->setObjectName("tsIdopont");
    auto* grid = new QGridLayout(page);
    // The four kinds are indexed 0 to 3: once, monthly, weekly, daily. showTimeKind and
    // readControls branch on these ids.
    rgAlkalom = radioGroup("rgAlkalom", 4, 1);
    grid->addWidget(rgAlkalom, 0, 0);

    pnlStart = new QWidget(page);
    pnlStart->setObjectName("pnlStart");
    auto* start = new QHBoxLayout(pnlStart);
    auto* lbl = new QLabel("Label5", pnlStart);
    lbl->setObjectName("Label5");
    start->addWidget(lbl);
    edMunkaEv = twoDigitEdit("edMunkaEv", 9999);
    cbMunkaho = monthCombo("cbMunkaho");
    edMunkaNap = twoDigitEdit("edMunkaNap", 99);
    edMunkaOra = twoDigitEdit("edMunkaOra", 23);
    edMunkaPerc = twoDigitEdit("edMunkaPerc", 59);
    for (QWidget* w : std::initializer_list<QWidget*>{edMunkaEv, cbMunkaho, edMunkaNap, edMunkaOra})
        start->addWidget(w);
    start->addWidget(new QLabel(":", pnlStart));
    start->addWidget(edMunkaPerc);
    start->addStretch(1);
    // The same day correction as in dateRow, applied only when the day edit is left.
    new LeaveCheck(edMunkaNap, [this] {
        if (const auto y = number(edMunkaEv), d = number(edMunkaNap); y && d)
            edMunkaNap->setText(twoDigits(jobs::existingDay(*y, cbMunkaho->currentIndex() + 1, *d)));
        return true;
    });
    grid->addWidget(pnlStart, 0, 1, Qt::AlignTop);

    // 31 buttons, ids 0 to 30, one per day of the month. For a monthly job the checked id is
    // stored as regular.
    rgHonap = radioGroup("rgHonap", 31, 7);
    grid->addWidget(rgHonap, 1, 0, 1, 2);
    rgHet = radioGroup("rgHet", 7, 1);
    grid->addWidget(rgHet, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    connect(rgAlkalom->findChild<QButtonGroup*>(), &QButtonGroup::idClicked, this, [this] { showTimeKind(); });
    return page;
}

QWidget* TBatchDlg::buildUnitsPage()
{
    auto* page = new QWidget(this);
    page->setObjectName("tsEgysegek");
    auto* grid = new QGridLayout(page);
    auto* l4 = new QLabel("Label4", page);
    l4->setObjectName("Label4");
    auto* l2 = new QLabel("Label2", page);
    l2->setObjectName("Label2");
    // Items of both lists show a label and carry the unit code in Qt::UserRole; the code is what
    // is compared and saved.
    SListBox = new QListWidget(page);
    SListBox->setObjectName("SListBox");
    SListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DListBox = new QListWidget(page);
    DListBox->setObjectName("DListBox");
    DListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* buttons = new QVBoxLayout;
    const auto button = [&](QToolButton*& b, const char* name, const char* text) {
        b = new QToolButton(page);
        b->setObjectName(name);
        b->setText(QString::fromLatin1(text));
        b->setMinimumWidth(40);
        buttons->addWidget(b);
    };
    buttons->addStretch(1);
    button(AddOneBtn, "AddOneBtn", ">");
    button(DelOneBtn, "DelOneBtn", "<");
    button(AddAllBtn, "AddAllBtn", ">>");
    button(DelAllBtn, "DelAllBtn", "<<");
    buttons->addStretch(1);
    grid->addWidget(l4, 0, 0);
    grid->addWidget(l2, 0, 2);
    grid->addWidget(SListBox, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(DListBox, 1, 2);

    // Compares codes rather than labels, so the same unit is never added twice.
    const auto chosen = [this](const QString& code) {
        for (int i = 0; i < DListBox->count(); ++i)
            if (DListBox->item(i)->data(Qt::UserRole).toString() == code)
                return true;
        return false;
    };
    const auto copy = [this](const QListWidgetItem* from) {
        auto* item = new QListWidgetItem(from->text(), DListBox);
        item->setData(Qt::UserRole, from->data(Qt::UserRole));
    };
    connect(AddOneBtn, &QToolButton::clicked, this, [this, chosen, copy] {
        // Copies only the selected source items whose code is not chosen yet.
        for (int i = 0; i < SListBox->count(); ++i)
            if (SListBox->item(i)->isSelected() && !chosen(SListBox->item(i)->data(Qt::UserRole).toString()))
                copy(SListBox->item(i));
    });
    // Deleting a QListWidgetItem takes it out of its list.
    connect(DelOneBtn, &QToolButton::clicked, this, [this] { qDeleteAll(DListBox->selectedItems()); });
    connect(AddAllBtn, &QToolButton::clicked, this, [this, copy] {
        // Clears the list first, so adding everything cannot make duplicates.
        DListBox->clear();
        for (int i = 0; i < SListBox->count(); ++i)
            copy(SListBox->item(i));
    });
    connect(DelAllBtn, &QToolButton::clicked, this, [this] { DListBox->clear(); });
    return page;
}

QWidget* TBatchDlg::buildColumnsPage()
{
    auto* page = new QWidget(this);
    page->setObjectName("tsOszlopok");
    auto* layout = new QVBoxLayout(page);
    auto* l1 = new QLabel("Label1", page);
    l1->setObjectName("Label1");
    layout->addWidget(l1);
    tblSorrend = new QTableView(page);
    tblSorrend->setObjectName("tblSorrend");
    tblSorrend->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The user drags the headers to order the columns; readControls stores each column's visual
    // index as its position.
    tblSorrend->horizontalHeader()->setSectionsMovable(true);
    tblSorrend->verticalHeader()->hide();
    // One model column per entry of kJobColumns, in that order. Header titles come from
    // "tblSorrend" plus the column name, e.g. "tblSorrendDUR".
    sample_ = new QStandardItemModel(0, static_cast<int>(jobs::kJobColumns.size()), this);
    for (size_t k = 0; k < jobs::kJobColumns.size(); ++k)
        sample_->setHorizontalHeaderItem(static_cast<int>(k),
                                         new QStandardItem(qs(msg(std::string("tblSorrend") + jobs::kJobColumns[k]))));
    tblSorrend->setModel(sample_);
    layout->addWidget(tblSorrend, 1);
    auto* checks = new QGridLayout;
    // cbV[k] belongs to column k. Toggling it hides or shows that column, six boxes to a grid row.
    for (size_t k = 0; k < cbV.size(); ++k) {
        cbV[k] = new QCheckBox(page);
        cbV[k]->setObjectName(QStringLiteral("cbV%1").arg(k));
        checks->addWidget(cbV[k], static_cast<int>(k / 6), static_cast<int>(k % 6));
        connect(cbV[k], &QCheckBox::toggled, this,
                [this, k](bool on) { tblSorrend->setColumnHidden(static_cast<int>(k), !on); });
    }
    layout->addLayout(checks);
    return page;
}

QWidget* TBatchDlg::buildFormatPage()
{
    auto* page = new QWidget(this);
    page->setObjectName("tsFormat");
    auto* grid = new QGridLayout(page);
    rgFormat = radioGroup("rgFormat", 6, 1);
    grid->addWidget(rgFormat, 0, 0, 2, 1);
    auto* lblDescription = new QLabel("lblDescription", page);
    lblDescription->setObjectName("lblDescription");
    ed_Description = new QLineEdit(page);
    ed_Description->setObjectName("ed_Description");
    ed_Description->setMaxLength(255);
    lblDescription->setBuddy(ed_Description);
    auto* descr = new QHBoxLayout;
    descr->addWidget(lblDescription);
    descr->addWidget(ed_Description, 1);
    grid->addLayout(descr, 0, 1);

    gbMail = new QGroupBox(page);
    gbMail->setObjectName("gbMail");
    auto* mail = new QGridLayout(gbMail);
    cb_mail = new QComboBox(gbMail);
    cb_mail->setObjectName("cb_mail");
    cb_mail->setEditable(true);
    btnAdd = new QPushButton(gbMail);
    btnAdd->setObjectName("btnAdd");
    btnDel = new QPushButton(gbMail);
    btnDel->setObjectName("btnDel");
    lbMail = new QListWidget(gbMail);
    lbMail->setObjectName("lbMail");
    mail->addWidget(cb_mail, 0, 0);
    mail->addWidget(btnAdd, 0, 1);
    mail->addWidget(lbMail, 1, 0);
    mail->addWidget(btnDel, 1, 1, Qt::AlignTop);
    grid->addWidget(gbMail, 1, 1);
    grid->setColumnStretch(1, 1);

    // Add is allowed only for a non-empty address that the list does not already hold as an exact
    // match.
    const auto addEnabled = [this] {
        const QString text = cb_mail->currentText().trimmed();
        btnAdd->setEnabled(!text.isEmpty() && lbMail->findItems(text, Qt::MatchExactly).isEmpty());
    };
    connect(cb_mail, &QComboBox::currentTextChanged, this, addEnabled);
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        lbMail->addItem(cb_mail->currentText().trimmed());
        // The address just added is now in the list, so adding it again is blocked until the text
        // changes.
        btnAdd->setEnabled(false);
    });
    connect(lbMail, &QListWidget::itemSelectionChanged, this,
            [this] { btnDel->setEnabled(!lbMail->selectedItems().isEmpty()); });
    connect(btnDel, &QPushButton::clicked, this, [this, addEnabled] {
        qDeleteAll(lbMail->selectedItems());
        addEnabled();
    });
    connect(rgFormat->findChild<QButtonGroup*>(), &QButtonGroup::idClicked, this,
            [this](int id) { gbMail->setEnabled(id != 0); });
    btnAdd->setEnabled(false);
    btnDel->setEnabled(false);
    return page;
}

QWidget* TBatchDlg::buildListsPage()
{
    auto* page = new QWidget(this);
    page->setObjectName("tsListak");
    auto* layout = new QVBoxLayout(page);
    Memo1 = new QPlainTextEdit(page);
    Memo1->setObjectName("Memo1");
    // Shows the job's file names, one per line, and cannot be edited.
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Memo1);
    return page;
}

// ---- the sample of the column grid -------------------------------------------------------------

void TBatchDlg::loadSample()
{
    sample_->setRowCount(0);
    // The collected calls of the current site show how a list of these columns reads.
    Database site(settings_.SiteDataPath);
    if (!site.tableExists("gyujto.dbf"))
        return;
    std::string columns;
    for (const char* c : jobs::kJobColumns)
        columns += (columns.empty() ? "" : ", ") + quoteIdent(c);
    // At most the first 50 rows, in stored order.
    Statement st = site.prepare("SELECT " + columns + R"( FROM "gyujto.dbf" ORDER BY rowid LIMIT 50)");
    int row = 0;
    while (st.next()) {
        for (size_t k = 0; k < jobs::kJobColumns.size(); ++k) {
            const std::string field = jobs::kJobColumns[k];
            std::string text = st.field(static_cast<int>(k)).text();
            // START and DUR hold seconds and are shown through SecToTimeStr; a value that is not a
            // number shows as "*?*".
            if (field == "START" || field == "DUR") {
                bool ok = false;
                const int seconds = QString::fromStdString(text).toInt(&ok);
                text = ok ? SecToTimeStr(seconds) : "*?*";
            }
            // setItem grows the model's row count as rows arrive.
            sample_->setItem(row, static_cast<int>(k), new QStandardItem(qs(text)));
        }
        ++row;
    }
}

// ---- showing a job -----------------------------------------------------------------------------

std::optional<int> TBatchDlg::currentJob() const
{
    // E.g. index_ -1, the value for no jobs, gives nullopt.
    if (index_ < 0 || index_ >= static_cast<int>(ids_.size()))
        return std::nullopt;
    return ids_[static_cast<size_t>(index_)];
}

void TBatchDlg::showJob(int index)
{
    // Clamps into the id list: with 5 jobs, 7 shows the fifth and -1 shows the first. It gives -1
    // only when there are no jobs.
    index_ = ids_.empty() ? -1 : std::clamp(index, 0, static_cast<int>(ids_.size()) - 1);
    showCurrent();
}

void TBatchDlg::showCurrent()
{
    loading_ = true;
    // Reset first, so if nothing can be loaded, nothing from the previous job stays shown.
    shown_.reset();
    if (const auto id = currentJob())
        shown_ = store_.load(*id);
    updateNavigation();
    // Without a record, the status labels are cleared and the pages disabled.
    if (!shown_) {
        for (QLabel* l : StatusBar)
            l->clear();
        setPagesEnabled(false);
        loading_ = false;
        return;
    }
    const jobs::JobRecord& j = *shown_;

    // siteFolder_ is worked out from the stored site name, because the unit lists and the mail
    // suggestions below are read from it.
    SystemCombo->setCurrentText(qs(j.system));
    siteFolder_ = store_.siteFolder(j.system).value_or(settings_.SharedDataPath);
    edGfile->setText(qs(j.gfile));
    edMinLim->setText(qs(formatFixed(j.minLimit, 2)));
    edGRlimit->setText(qs(formatFixed(j.grLimit, 2)));
    edRlimit->setText(qs(formatFixed(j.rLimit, 2)));
    const auto showMoment = [](const DateTime& t, QLineEdit* year, QComboBox* month, QLineEdit* day, QLineEdit* hour,
                               QLineEdit* minute) {
        year->setText(QString::number(t.date.year));
        // The month is clamped to 1..12, so a bad stored month still picks a valid combo index.
        month->setCurrentIndex(std::clamp(t.date.month, 1, 12) - 1);
        day->setText(twoDigits(t.date.day));
        hour->setText(twoDigits(t.time.hour()));
        minute->setText(twoDigits(t.time.minute()));
    };
    showMoment(j.start, edMunkaEv, cbMunkaho, edMunkaNap, edMunkaOra, edMunkaPerc);
    showMoment(j.dts, edStartEv, cbStartHo, edStartNap, edStartOra, edStartPerc);
    showMoment(j.dte, edEndEv, cbEndHo, edEndNap, edEndOra, edEndPerc);
    edNapiSOra->setText(twoDigits(j.nstart.hour()));
    edNapiSPerc->setText(twoDigits(j.nstart.minute()));
    edNapiEOra->setText(twoDigits(j.nend.hour()));
    edNapiEPerc->setText(twoDigits(j.nend.minute()));
    cbInter->setChecked(j.inter);
    cbMobil->setChecked(j.mobil);
    cbNation->setChecked(j.nation);
    cbLocal->setChecked(j.local);
    cbAccount->setChecked(j.account);
    cbPinkod->setChecked(j.pinkod);
    cbPrivat->setChecked(j.privat);
    cbOffic->setChecked(j.official);

    // A stored list kind outside 0..2 shows as Normal.
    cbLtipus->setCurrentIndex(j.ltype >= 0 && j.ltype <= 2 ? j.ltype : 0);
    setItemIndex(rgUnit, j.type);
    setItemIndex(rgAlkalom, j.timeType);
    // regular holds the day index for a monthly job and the weekday index for a weekly one; the
    // group that does not apply goes back to its first button.
    setItemIndex(rgHonap, j.timeType == 1 ? j.regular : 0);
    setItemIndex(rgHet, j.timeType == 2 ? j.regular : 0);

    // E.g. "Task: 3/7" for the third of seven jobs.
    StatusBar[0]->setText(qs(msg("@cJob") + std::to_string(index_ + 1) + "/" + std::to_string(ids_.size())));
    StatusBar[1]->setText(
        qs(msg("@cStatus") + msg(j.status ? "@cDone" : "@cNew") + (j.closed ? msg("@cClosed") : std::string())));
    // A closed job can be viewed but not edited; setPagesEnabled leaves the last page alone.
    setPagesEnabled(!j.closed);
    // Runs after the groups and cbLtipus are set, since showTimeKind reads rgAlkalom and
    // showListKind reads cbLtipus and shown_.
    showTimeKind();
    showListKind();

    // setChecked emits toggled, so the columns are hidden or shown already; applyColumns then sets
    // them again together with their order.
    for (size_t k = 0; k < cbV.size(); ++k)
        cbV[k]->setChecked(j.visible[k]);
    setItemIndex(rgFormat, j.exportType);
    gbMail->setEnabled(!j.closed && itemIndex(rgFormat) != 0);
    cb_mail->clearEditText();
    ed_Description->setText(qs(j.description));

    // Sources go first, for the unit kind and site set above; then the chosen list is filled with
    // the job's stored units.
    refillSources();
    fillChosen(store_.units(j.id));
    cb_mail->clear();
    for (const std::string& m : jobs::costCentreMails(siteFolder_))
        cb_mail->addItem(qs(m));
    // Starts with no selection and an empty text, so the add button is disabled through
    // addEnabled.
    cb_mail->setCurrentIndex(-1);
    cb_mail->clearEditText();
    QString files;
    for (const std::string& f : store_.files(j.id))
        files += qs(f) + "\n";
    Memo1->setPlainText(files);
    lbMail->clear();
    for (const std::string& m : store_.mails(j.id))
        lbMail->addItem(qs(m));
    applyColumns(j);
    loading_ = false;
}

void TBatchDlg::applyColumns(const jobs::JobRecord& job)
{
    QHeaderView* header = tblSorrend->horizontalHeader();
    // Back to the table's order, then each column moved to its stored place in turn.
    for (int logical = 0; logical < header->count(); ++logical)
        header->moveSection(header->visualIndex(logical), logical);
    // Columns are moved in ascending k. E.g. stored positions [1,2,0]: order [0,1,2] becomes
    // [1,0,2], then [0,2,1], then [2,0,1], which puts column 0 at 1, column 1 at 2 and column 2 at
    // 0.
    for (size_t k = 0; k < job.visible.size(); ++k) {
        tblSorrend->setColumnHidden(static_cast<int>(k), !job.visible[k]);
        // A position outside the header is clamped to the first or the last place.
        const int to = std::clamp(job.position[k], 0, header->count() - 1);
        header->moveSection(header->visualIndex(static_cast<int>(k)), to);
    }
}

std::string TBatchDlg::unitLabel(const std::string& code) const
{
    // E.g. "code | name", with the name looked up for the checked unit kind on the current site's
    // folder.
    return code + " | " + jobs::unitName(siteFolder_, itemIndex(rgUnit), code);
}

void TBatchDlg::refillSources()
{
    SListBox->clear();
    // Reads the choices for the current site folder and unit kind; clicks on the site or the unit
    // kind call this after changing them.
    for (const jobs::UnitChoice& u : jobs::unitChoices(siteFolder_, itemIndex(rgUnit))) {
        auto* item = new QListWidgetItem(qs(u.label()), SListBox);
        item->setData(Qt::UserRole, qs(u.code));
    }
}

void TBatchDlg::fillChosen(const std::vector<std::string>& units)
{
    DListBox->clear();
    for (const std::string& u : units) {
        auto* item = new QListWidgetItem(qs(unitLabel(u)), DListBox);
        item->setData(Qt::UserRole, qs(u));
    }
}

void TBatchDlg::showTimeKind()
{
    const int kind = itemIndex(rgAlkalom);
    // Once shows the full start date and time; daily shows only the hour and minute; monthly shows
    // the day grid; weekly shows the weekday grid.
    const bool panel = kind == 0 || kind == 3;
    pnlStart->setVisible(panel);
    for (QWidget* w : std::initializer_list<QWidget*>{edMunkaEv, cbMunkaho, edMunkaNap})
        w->setVisible(kind == 0);
    rgHonap->setVisible(kind == 1);
    rgHet->setVisible(kind == 2);
}

void TBatchDlg::showListKind()
{
    const int kind = cbLtipus->currentIndex();
    const bool closed = shown_ && shown_->closed;
    // Kind 2 disables the summary name and the first two limits; a closed job disables all four.
    for (QWidget* w : std::initializer_list<QWidget*>{edGfile, edMinLim, edGRlimit})
        w->setEnabled(kind != 2 && !closed);
    edRlimit->setEnabled(!closed);
    // Kind 1 gives this label the outlier text.
    Label14->setText(qs(kind == 1 ? msg("@cOutlierLimit") : msg("Label14")));
}

void TBatchDlg::updateNavigation()
{
    const int last = static_cast<int>(ids_.size()) - 1;
    // With no job (index_ -1), every button here is disabled, and only sbInsert stays usable.
    sbFirst->setEnabled(index_ > 0);
    sbPrev->setEnabled(index_ > 0);
    sbNext->setEnabled(index_ >= 0 && index_ < last);
    sbLast->setEnabled(index_ >= 0 && index_ < last);
    sbDelete->setEnabled(index_ >= 0);
    sbPost->setEnabled(index_ >= 0);
    sbCancel->setEnabled(index_ >= 0);
}

void TBatchDlg::setPagesEnabled(bool enabled)
{
    // Every page but the last, the file list, follows the flag; the last one is never disabled
    // here.
    for (int i = 0; i < BatchNotebook->count() - 1; ++i)
        BatchNotebook->widget(i)->setEnabled(enabled);
}

// ---- navigation and commands -----------------------------------------------------------------

void TBatchDlg::sbFirstClick() { showJob(0); }

void TBatchDlg::sbPrevClick() { showJob(index_ - 1); }

void TBatchDlg::sbNextClick() { showJob(index_ + 1); }

void TBatchDlg::sbLastClick() { showJob(static_cast<int>(ids_.size()) - 1); }

void TBatchDlg::sbInsertClick()
{
    // Creates and stores the new record for the current site name at the current time, then
    // reloads the ids so the new id gets its place in the order.
    const jobs::JobRecord j = store_.insertNew(right_, settings_.CurSysName, Clock::now());
    ids_ = store_.jobIds();
    const auto at = std::find(ids_.begin(), ids_.end(), j.id);
    // Should the id be missing, the offset equals the list size and showJob clamps it to the last
    // job.
    showJob(static_cast<int>(at - ids_.begin()));
    BatchNotebook->setCurrentIndex(0);
}

void TBatchDlg::sbDeleteClick()
{
    const auto id = currentJob();
    if (!id)
        return;
    // No is the default button, so pressing Enter does not delete.
    if (notify(msg("@cDeleteJob"), MsgType::Confirmation, MsgButton::Yes | MsgButton::No, MsgButton::No)
        != MsgButton::Yes)
        return;
    store_.remove(right_, *id);
    ids_ = store_.jobIds();
    // The job numbered one less, or the first.
    const auto previous = std::find(ids_.begin(), ids_.end(), *id - 1);
    // E.g. deleting 7 from [3,6,7,8] leaves [3,6,8] and shows 6 at index 1. Deleting 6 from
    // [3,6,7] finds no 5 and shows the first job.
    showJob(previous == ids_.end() ? 0 : static_cast<int>(previous - ids_.begin()));
}

void TBatchDlg::sbCancelClick()
{
    // Drops what was typed: the job as it is stored.
    showCurrent();
}

// j must come in as the loaded record: fields not read here, such as id, status and closed, keep
// their values, and the seconds are taken from it. Every check runs before the first write, so on
// failure j is left unchanged.
bool TBatchDlg::readControls(jobs::JobRecord& j) const
{
    const auto moment = [](QLineEdit* year, QComboBox* month, QLineEdit* day, QLineEdit* hour, QLineEdit* minute,
                           int seconds) -> std::optional<DateTime> {
        const auto y = number(year), d = number(day), h = number(hour), m = number(minute);
        if (!y || !d || !h || !m)
            return std::nullopt;
        // isValid rejects a day the month lacks, e.g. 30 February.
        const Date date{*y, month->currentIndex() + 1, *d};
        if (!date.isValid() || *h > 23 || *m > 59)
            return std::nullopt;
        return DateTime{date, Time::fromHms(*h, *m, seconds)};
    };
    const auto time = [](QLineEdit* hour, QLineEdit* minute, int seconds) -> std::optional<Time> {
        const auto h = number(hour), m = number(minute);
        if (!h || !m || *h > 23 || *m > 59)
            return std::nullopt;
        return Time::fromHms(*h, *m, seconds);
    };
    // The limits are checked first, so while a limit is bad, a date error is not shown as well.
    const auto minLimit = decimal(edMinLim), grLimit = decimal(edGRlimit), rLimit = decimal(edRlimit);
    if (!minLimit || !grLimit || !rLimit) {
        showError(msg("@cNotNumber"));
        return false;
    }
    // The seconds stay as they were: an end of 23:59:59 keeps its last minute.
    const auto dts = moment(edStartEv, cbStartHo, edStartNap, edStartOra, edStartPerc, j.dts.time.second());
    const auto dte = moment(edEndEv, cbEndHo, edEndNap, edEndOra, edEndPerc, j.dte.time.second());
    const auto nstart = time(edNapiSOra, edNapiSPerc, j.nstart.second());
    const auto nend = time(edNapiEOra, edNapiEPerc, j.nend.second());
    const int timing = itemIndex(rgAlkalom);
    // A monthly job starts from the moment of saving; the others from the start panel (a daily
    // job keeps the date loaded into its hidden date edits).
    const std::optional<DateTime> start = timing == 1
        ? std::optional<DateTime>(Clock::now())
        : moment(edMunkaEv, cbMunkaho, edMunkaNap, edMunkaOra, edMunkaPerc, 0);
    if (!dts || !dte || !nstart || !nend || !start) {
        showError(msg("@cBadDate"));
        return false;
    }
    j.system = SystemCombo->currentText().toStdString();
    j.type = itemIndex(rgUnit);
    j.ltype = cbLtipus->currentIndex();
    j.timeType = timing;
    // For once and daily jobs, regular keeps its loaded value.
    if (timing == 1)
        j.regular = itemIndex(rgHonap);
    else if (timing == 2)
        j.regular = itemIndex(rgHet);
    j.start = *start;
    j.gfile = edGfile->text().toStdString();
    j.dts = *dts;
    j.dte = *dte;
    j.nstart = *nstart;
    j.nend = *nend;
    j.minLimit = *minLimit;
    j.grLimit = *grLimit;
    j.rLimit = *rLimit;
    j.inter = cbInter->isChecked();
    j.mobil = cbMobil->isChecked();
    j.nation = cbNation->isChecked();
    j.local = cbLocal->isChecked();
    j.account = cbAccount->isChecked();
    j.pinkod = cbPinkod->isChecked();
    j.privat = cbPrivat->isChecked();
    j.official = cbOffic->isChecked();
    j.exportType = itemIndex(rgFormat);
    j.description = ed_Description->text().toStdString();
    const QHeaderView* header = tblSorrend->horizontalHeader();
    for (size_t k = 0; k < jobs::kJobColumns.size(); ++k) {
        // Each column's place in the current visual order, as the user dragged it, with its hidden
        // flag alongside.
        j.position[k] = header->visualIndex(static_cast<int>(k));
        j.visible[k] = !tblSorrend->isColumnHidden(static_cast<int>(k));
    }
    return true;
}

void TBatchDlg::sbPostClick()
{
    if (!shown_)
        return;
    // OK saves the job closed (released to the batch program); Cancel, or the box closed, saves
    // it open.
    const bool close =
        notify(msg("@cCloseJob"), MsgType::Confirmation, MsgButton::Ok | MsgButton::Cancel, MsgButton::Ok)
        == MsgButton::Ok;
    // The question comes before the controls are read, so even when the job is saved closed, a
    // refused control saves nothing.
    jobs::JobRecord j = *shown_;
    if (!readControls(j))
        return;
    j.closed = close;
    std::vector<std::string> units, mails;
    // Units are saved as their codes from Qt::UserRole, mails as the list texts.
    for (int i = 0; i < DListBox->count(); ++i)
        units.push_back(DListBox->item(i)->data(Qt::UserRole).toString().toStdString());
    for (int i = 0; i < lbMail->count(); ++i)
        mails.push_back(lbMail->item(i)->text().toStdString());
    store_.save(right_, j, units, mails);
    // Reloading shows the stored record, its new status and closed flag, and the pages disabled if
    // it was closed.
    showCurrent();
}

}  // namespace klv
