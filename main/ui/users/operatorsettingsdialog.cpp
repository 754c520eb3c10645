/*
 * Edits the operator's company data and the working preferences, in two tabs, and writes both back
 * when the dialog closes. The first show runs FormActivate once, which fills the fields from the
 * operator row in the shared folder's database and from the MainSettings the caller owns. Leaving
 * the VAT field or either mask field runs checkField. done repeats those checks, copies the fields
 * into the settings, stores an OperatorRecord with the WorkPref right proof and logs the change.
 * written_ keeps that write to at most once. The settings are changed only in memory here.
 */
#include "main/ui/users/operatorsettingsdialog.h"

#include "common/displaytext.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/users/logincheck.h"
#include "main/core/users/operatordata.h"
#include "main/core/users/usersession.h"
#include "platform/fs/paths.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/text/qtext.h"
#include "platform/text/trim.h"
#include "platform/words/wordtable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace klv {

namespace {

// The text is trimmed and then read as a base-10 int. For example, " 7 " gives 7, while "7a" or an
// empty text gives nullopt. done relies on checkField having passed before it dereferences the
// result.
std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

}  // namespace

const WordTable& userWords()
{
    static const WordTable table{
        {"%Form%", "Üzemeltetö adatai", "User preferencies", ""},
        {"tsCompany", "&Cég adatok", "User identification", ""},
        {"tsWork", "Működés", "Working preferencies", ""},
        {"lblName", "Üzemeltetö:", "User:", ""},
        {"lblAddr", "Címe:", "Address:", ""},
        {"lblTel", "Telefon:", "Phone number:", ""},
        {"lblAA", "Adó azonosító:", "Tax ID:", ""},
        {"lblSZJ", "SZJ szám:", "Service number:", ""},
        {"lblBszlsz", "Bankszámlasz.:", "Bank account:", ""},
        {"lblLang", "Nyelv:", "Language:", ""},
        {"lblMask", "Szám maszk:", "Call masking", ""},
        {"lblMaskM", "Magán maszk:", "Private call mask:", ""},
        {"lblAfa", "Áfa: (%)", "VAT: (%)", ""},
        {"lblCurrency", "Pénznem:", "Currency:", ""},
        {"lblDbPath", "Adatbázis helye:", "Database store folder:", ""},
        {"chkPinMask", "Pinkódok maszkolása", "Mask PINs", ""},
        {"chkCilRemap", "CIL Remap (Ericsson)", "CIL Remap (Ericsson)", ""},
        {"gbCallType", "&Hívás típusok kiértékelése", "Call type evaluation", ""},
        {"rbCallType0", "&Belső táblázat alapján", "from &inner table", ""},
        {"rbCallType1", "&Központ adatai alapján", "from &call record", ""},
        {"rbCallType2", "&Táblázat felülbírál", "call record with &override", ""},
        {"gbProvider", "&Szolgáltató hozzárendelés", "Service provider assignment", ""},
        {"rbProvider0", "&Fővonalakhoz", "to CO lines", ""},
        {"rbProvider1", "&Költséghelyekhez", "to departments", ""},
        {"chkOneSys", "Egy rendszer", "One system", ""},
        {"btnOk", "&Ok", "&Ok", ""},
        {"@cLang0", "Magyar", "Hungarian", ""},
        {"@cLang1", "Angol", "English", ""},
        {"@cLang2", "Román", "Romanian", ""},
        {"@cError", "Hiba !", "Error !", ""},
        {"@cNumError", "Nem numerikus érték:", "Not a number:", ""},
        {"@cMaskErr", "A maszk értéke 0..6 közé kell essen ! ", "Mask value must be between 0..6 ! ", ""},
        {"@cLogUser", "Felhasználói adatok módosítása", "User preferencies modified", ""},
    };
    return table;
}

TfrmUser::TfrmUser(MainSettings& settings, UserSession& session, RightProof<rights::WorkPref> right, QWidget* parent)
    : QDialog(parent), s_(settings), session_(session), right_(right)
{
    setObjectName("frmUser");
    setModal(true);
    pcUser = new QTabWidget(this);
    pcUser->setObjectName("pcUser");

    // A maxLength of 0 leaves the field unlimited, as for edDbPath. The masks take one character
    // and the VAT takes two.
    const auto edit = [](QWidget* page, const char* name, int maxLength) {
        auto* e = new QLineEdit(page);
        e->setObjectName(name);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    const auto label = [](QWidget* page, const char* name) {
        auto* l = new QLabel(page);
        l->setObjectName(name);
        return l;
    };

    auto* company = new QWidget(pcUser);
    company->setObjectName("tsCompany");
    edName = edit(company, "edName", 40);
    edAddr = edit(company, "edAddr", 40);
    edAddr2 = edit(company, "edAddr2", 40);
    edTel = edit(company, "edTel", 20);
    edAA = edit(company, "edAA", 20);
    edSZJ = edit(company, "edSZJ", 20);
    edBszlsz = edit(company, "edBszlsz", 30);
    auto* cf = new QFormLayout(company);
    cf->addRow(label(company, "lblName"), edName);
    cf->addRow(label(company, "lblAddr"), edAddr);
    // The second address line has no label of its own and sits under lblAddr.
    cf->addRow(QString(), edAddr2);
    cf->addRow(label(company, "lblTel"), edTel);
    cf->addRow(label(company, "lblAA"), edAA);
    cf->addRow(label(company, "lblSZJ"), edSZJ);
    cf->addRow(label(company, "lblBszlsz"), edBszlsz);
    pcUser->addTab(company, "tsCompany");

    auto* work = new QWidget(pcUser);
    work->setObjectName("tsWork");
    cbLang = new QComboBox(work);
    cbLang->setObjectName("cbLang");
    // The language names are shown in the current language. A combo index is the language index
    // stored in the settings.
    for (const char* key : {"@cLang0", "@cLang1", "@cLang2"})
        cbLang->addItem(QString::fromStdString(userWords().text(key, s_.LanguageIndex)));
    edMask = edit(work, "edMask", 1);
    edMaskM = edit(work, "edMaskM", 1);
    edAfa = edit(work, "edAfa", 2);
    edCurrency = edit(work, "edCurrency", 10);
    edDbPath = edit(work, "edDbPath", 0);
    chkPinMask = new QCheckBox(work);
    chkPinMask->setObjectName("chkPinMask");
    chkCilRemap = new QCheckBox(work);
    chkCilRemap->setObjectName("chkCilRemap");
    chkOneSys = new QCheckBox(work);
    chkOneSys->setObjectName("chkOneSys");
    // Each radio gets the id i and the name prefix followed by i, so checkedId equals the stored
    // mode. For example, rbCallType2 has id 2, which is CallTypeMode 2. The group pointer is
    // handed back through the reference parameter.
    const auto radios = [work](const char* box, const char* prefix, int count, QButtonGroup*& group) {
        auto* g = new QGroupBox(work);
        g->setObjectName(box);
        group = new QButtonGroup(g);
        auto* l = new QVBoxLayout(g);
        for (int i = 0; i < count; ++i) {
            auto* r = new QRadioButton(g);
            r->setObjectName(QString("%1%2").arg(prefix).arg(i));
            group->addButton(r, i);
            l->addWidget(r);
        }
        return g;
    };
    QGroupBox* gbCallType = radios("gbCallType", "rbCallType", 3, rgCallType);
    QGroupBox* gbProvider = radios("gbProvider", "rbProvider", 2, rgProvider);
    auto* wf = new QFormLayout;
    wf->addRow(label(work, "lblLang"), cbLang);
    wf->addRow(label(work, "lblMask"), edMask);
    wf->addRow(label(work, "lblMaskM"), edMaskM);
    wf->addRow(label(work, "lblAfa"), edAfa);
    wf->addRow(label(work, "lblCurrency"), edCurrency);
    wf->addRow(label(work, "lblDbPath"), edDbPath);
    auto* switches = new QVBoxLayout;
    switches->addWidget(chkPinMask);
    switches->addWidget(chkCilRemap);
    switches->addWidget(chkOneSys);
    switches->addStretch(1);
    auto* groups = new QHBoxLayout;
    groups->addWidget(gbCallType);
    groups->addWidget(gbProvider);
    auto* wl = new QVBoxLayout(work);
    auto* top = new QHBoxLayout;
    top->addLayout(wf, 2);
    top->addLayout(switches, 1);
    wl->addLayout(top);
    wl->addLayout(groups);
    pcUser->addTab(work, "tsWork");

    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->addWidget(pcUser, 1);
    layout->addLayout(buttons);
    resize(620, 420);

    userWords().apply(this, s_.LanguageIndex);
    // Only these three fields are checked as numbers; the other fields take any text.
    for (QLineEdit* field : {edMask, edMaskM, edAfa})
        connect(field, &QLineEdit::editingFinished, this, [this, field] { checkField(field); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

std::string TfrmUser::msg(std::string_view key) const { return userWords().text(key, s_.LanguageIndex); }

void TfrmUser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later shows keep what the user has typed instead of reloading it.
    if (!activated_) {
        activated_ = true;
        runShowingErrors([this] { FormActivate(); });
    }
}

void TfrmUser::FormActivate()
{
    // The flag is also set here, so a direct call lets done write the fields even without a show.
    activated_ = true;
    OperatorRecord r;
    {
        Database db(s_.SharedDataPath);
        // With no stored row the record keeps its defaults. The database is closed at the end of
        // the block.
        if (auto stored = readOperator(db))
            r = *stored;
    }
    // An empty stored name is replaced by registeredOrganization.
    if (r.Name.empty())
        r.Name = registeredOrganization();
    edName->setText(QString::fromStdString(r.Name));
    edAddr->setText(QString::fromStdString(r.Addr));
    edAddr2->setText(QString::fromStdString(r.Addr2));
    edTel->setText(QString::fromStdString(r.Tel));
    edAA->setText(QString::fromStdString(r.AA));
    edSZJ->setText(QString::fromStdString(r.SZJ));
    edBszlsz->setText(QString::fromStdString(r.Bszlsz));
    edAfa->setText(QString::number(r.Afa));
    // The stored currency may carry blanks; the field shows it trimmed. For example, " USD" shows
    // as "USD".
    edCurrency->setText(qs(trimBlanks(currencyString())));
    edMask->setText(QString::number(s_.NumberMask));
    edMaskM->setText(QString::number(s_.PrivateMask));
    edDbPath->setText(QString::fromStdString(s_.SharedDataPath));
    chkPinMask->setChecked(s_.PinMask);
    chkCilRemap->setChecked(s_.CilRemap);
    chkOneSys->setChecked(r.OneSys);
    // An index outside the combo's items leaves the combo's current choice as it is.
    if (s_.LanguageIndex >= 0 && s_.LanguageIndex < cbLang->count())
        cbLang->setCurrentIndex(s_.LanguageIndex);
    // A mode with no matching button, such as 5, leaves no call type checked. done then stores
    // max(-1, 0), which is 0.
    if (QAbstractButton* b = rgCallType->button(s_.CallTypeMode))
        b->setChecked(true);
    rgProvider->button(s_.ProviderByCostCentre ? 1 : 0)->setChecked(true);
}

bool TfrmUser::checkField(QLineEdit* field)
{
    // The modal message and the focus change below can make a field emit editingFinished again
    // while a report is open. The flag lets those nested calls pass, so each error is reported
    // once.
    if (checking_)
        return true;
    const auto value = wholeNumber(field->text());
    std::string error;
    if (!value)
        error = msg("@cNumError") + field->text().toStdString();
    else if (field != edAfa && !validMask(*value))
        error = msg("@cMaskErr") + field->text().toStdString();
    if (error.empty())
        return true;
    checking_ = true;
    notify(error, MsgType::Error, MsgButton::Ok, MsgButton::Ok, msg("@cError"));
    // The field's parent widget is its tab page, so the page holding the bad field comes to the
    // front before the field takes the focus.
    pcUser->setCurrentWidget(field->parentWidget());
    field->setFocus();
    checking_ = false;
    return false;
}

void TfrmUser::done(int result)
{
    // written_ keeps the write to one per dialog. activated_ keeps a dialog that was never filled
    // from writing its empty fields.
    if (!written_ && activated_) {
        // A number that is none (or a mask out of range) would be written wrong: the window stays.
        for (QLineEdit* field : {edAfa, edMask, edMaskM})
            if (!checkField(field))
                return;
        // The path is taken before SharedDataPath may change below, so the record goes back to the
        // folder it was read from.
        const std::string sharedFolder = s_.SharedDataPath;  // the folder whose row the window shows
        // The currency is saved with exactly one leading blank. For example, "  USD " becomes "
        // USD".
        setCurrencyString(" " + std::string(trimBlanks(edCurrency->text().toStdString())));
        s_.OperatorName = edName->text().toStdString();
        s_.NumberMask = *wholeNumber(edMask->text());
        s_.PrivateMask = *wholeNumber(edMaskM->text());
        s_.PinMask = chkPinMask->isChecked();
        s_.CilRemap = chkCilRemap->isChecked();
        // An index of -1, meaning nothing is chosen, is stored as 0.
        s_.LanguageIndex = std::max(cbLang->currentIndex(), 0);
        s_.CallTypeMode = std::max(rgCallType->checkedId(), 0);
        s_.ProviderByCostCentre = rgProvider->checkedId() == 1;
        const std::string path(trimBlanks(edDbPath->text().toStdString()));
        // An empty path keeps the current folder. Any other path is stored with a trailing slash.
        if (!path.empty())
            s_.SharedDataPath = paths::withTrailingSlash(path);
        s_.SingleSite = chkOneSys->isChecked();
        OperatorRecord r;
        r.Name = edName->text().toStdString();
        r.Addr = edAddr->text().toStdString();
        r.Addr2 = edAddr2->text().toStdString();
        r.Tel = edTel->text().toStdString();
        r.AA = edAA->text().toStdString();
        r.SZJ = edSZJ->text().toStdString();
        r.Bszlsz = edBszlsz->text().toStdString();
        // The checks above passed, so the field holds a whole number.
        r.Afa = *wholeNumber(edAfa->text());
        r.Mask = s_.NumberMask;
        r.MaskM = s_.PrivateMask;
        r.OneSys = s_.SingleSite;
        // A failed write is shown, but the settings above are already changed. The dialog still
        // closes and the change is still logged.
        try {
            Database db(sharedFolder);
            writeOperatorRecord(right_, db, r);
        } catch (const std::exception& e) {
            showError(e.what());
        }
        written_ = true;
        session_.Writelog(msg("@cLogUser"));
    }
    QDialog::done(result);
}

}  // namespace klv
