/*
 * Builds and runs the properties dialog for one trunk group, either a new one or an existing one
 * read from the site store. The constructor lays out the fields and fills the area, package and
 * parent lists inside the guarded runner. It then loads or proposes the group's values and pushes
 * them into the controls. cbParentChange keeps Ok enabled only while the id is free and the chosen
 * parent passes the loop check. btnOkClick gathers the controls into a copy of the group and saves
 * it; for a group without a parent it also writes the site's default package. After accept,
 * group() and parentChanged() report what was saved.
 */
#include "main/ui/masterdata/trunkgroupdialog.h"

#include "main/core/masterdata/primaryareas.h"
#include "main/core/masterdata/servicepackages.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/windowparts.h"
#include "platform/gui/numedit.h"
#include "platform/rules/refusalwords.h"
#include "platform/words/wordtable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace klv {

const WordTable& coGrpNameWords()
{
    // Built once on first call: the dialog's captions, keyed by control name, and its "@"
    // messages, with the shared refusal texts added by withRefusalWords.
    static const WordTable table = withRefusalWords({
        {"%Form%", "Fővonali csoport", "CO group properties", ""},
        {"lbled_id", "Azonosító:", "Ident.:", ""},
        {"lbled_name", "&Neve:", "&Name:", ""},
        {"lblcbParent", "&Besorolás:", "&Parent:", ""},
        {"lblcbSzolg", "&Szolgáltatói csomag:", "&Price package", ""},
        {"lblcbPrk", "Primer körzet:", "Area code:", ""},
        {"chkAlv", "&Alközponti vonal", "&Tie line", ""},
        {"chkBelso", "&Belső irány", "&Internal chanel", ""},
        {"lbledNLimMin", "Napi minimum:", "Daily minimum:", ""},
        {"lbledNLimMax", "Napi maximum:", "Daily maximum:", ""},
        {"lbledHLimMin", "Havi minimum:", "Monthly minimum:", ""},
        {"lbledHLimMax", "Havi maximum:", "Monthly maximum:", ""},
        {"btnOk", "&Ok", "&Ok", ""},
        {"btnCancel", "&Mégsem", "&Cancel", ""},
        {"@cDefCoGrp", "Alapértelmezett", "Default", ""},
        {"@cCycle", "Egy csoport nem kerülhet a saját ága alá !", "A group can't go below itself !", ""},
    });
    return table;
}

TfrmCoGrpName::TfrmCoGrpName(MainSettings& settings, bool isNew, int id, std::optional<int> proposedParent,
                             RightProof<rights::CoGroup> right, QWidget* parent)
    : QDialog(parent), s_(settings), isNew_(isNew), right_(right)
{
    setObjectName("frmCoGrpName");
    setModal(true);
    ed_id = makeNamed<QLineEdit>(this, "ed_id");
    ed_name = makeNamed<QLineEdit>(this, "ed_name");
    ed_name->setMaxLength(30);
    cbParent = makeNamed<QComboBox>(this, "cbParent");
    cbSzolg = makeNamed<QComboBox>(this, "cbSzolg");
    cbPrk = makeNamed<QComboBox>(this, "cbPrk");
    chkAlv = makeNamed<QCheckBox>(this, "chkAlv");
    chkBelso = makeNamed<QCheckBox>(this, "chkBelso");
    edNLimMin = makeNamed<TNumEdit>(this, "edNLimMin");
    edNLimMax = makeNamed<TNumEdit>(this, "edNLimMax");
    edHLimMin = makeNamed<TNumEdit>(this, "edHLimMin");
    edHLimMax = makeNamed<TNumEdit>(this, "edHLimMax");
    btnOk = makeNamed<QPushButton>(this, "btnOk");
    btnOk->setDefault(true);
    btnCancel = makeNamed<QPushButton>(this, "btnCancel");

    auto* form = new QFormLayout;
    form->addRow(labelFor(ed_id), ed_id);
    form->addRow(labelFor(ed_name), ed_name);
    form->addRow(labelFor(cbParent), cbParent);
    form->addRow(labelFor(cbSzolg), cbSzolg);
    form->addRow(labelFor(cbPrk), cbPrk);
    form->addRow(chkAlv);
    form->addRow(chkBelso);
    for (TNumEdit* e : {edNLimMin, edNLimMax, edHLimMin, edHLimMax}) {
        // The limits are stored as whole numbers: "12,5" is refused, not stored as 12.
        e->setWhole(true);
        form->addRow(labelFor(e), e);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    coGrpNameWords().apply(this, s_.LanguageIndex);

    // Loading goes through the same guarded runner as Ok, so a failing read does not escape the
    // constructor. The controls below are then filled from whatever group_ holds at that point,
    // which is the group as constructed if nothing was read.
    run([&] {
        for (const std::string& code : PrimaryAreas(s_.SharedDataPath).codes())
            cbPrk->addItem(qstr(code));
        for (const ServicePackage& p : ServicePackages(s_.SharedDataPath).packages())
            cbSzolg->addItem(qstr(p.name), p.id);
        TrunkGroups store(s_.SiteDataPath);
        groups_ = store.all();
        // Only the parent list is sorted by name; groups_ keeps the store's order for the id and
        // loop checks in cbParentChange.
        std::vector<TrunkGroup> byName = groups_;
        std::sort(byName.begin(), byName.end(),
                  [](const TrunkGroup& a, const TrunkGroup& b) { return a.name < b.name; });
        // "---" carries -1, the parent value of a top group that btnOkClick and cbParentChange
        // test for.
        cbParent->addItem("---", -1);
        for (const TrunkGroup& g : byName)
            cbParent->addItem(g.name.empty() ? coGrpNameWords().qtext("@cDefCoGrp", s_.LanguageIndex) : qstr(g.name),
                              g.id);
        // A new group gets the store's next id, the proposed parent or -1, and the site's default
        // package and prefix. An existing group is copied and its id locked. If byId finds
        // nothing, group_ stays as constructed.
        if (isNew_) {
            group_.id = store.nextId();
            group_.parent = proposedParent.value_or(-1);
            group_.package = s_.SysDefSzolg;
            group_.prefix = s_.SysPrk;
        } else if (const auto existing = store.byId(id)) {
            group_ = *existing;
            ed_id->setReadOnly(true);
        }
    });
    // Kept so btnOkClick can report whether the parent moved; the window rebuilds its tree only
    // then.
    openedParent_ = group_.parent;
    ed_id->setText(QString::number(group_.id));
    ed_name->setText(qstr(group_.name));
    // findData gives -1 for a parent that is no longer listed, and max turns that into index 0,
    // "---". Example: parent 7 is missing, so -1 becomes 0 and the group shows as a top group.
    cbParent->setCurrentIndex(std::max(cbParent->findData(group_.parent), 0));
    // A package that is not listed leaves no current item, and Ok then stores package 0.
    cbSzolg->setCurrentIndex(cbSzolg->findData(group_.package));
    // A stored prefix that primer.db does not offer ("06" + area code, as the site localisation
    // writes it) stays offered and chosen: Ok without a change must not wipe it.
    if (!isNew_ && !group_.prefix.empty()
        && cbPrk->findText(qstr(group_.prefix), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        cbPrk->insertItem(0, qstr(group_.prefix));
    // The match is exact and case-sensitive. An empty prefix, or a new group's prefix that is not
    // offered, leaves index -1, and Ok then stores an empty prefix.
    cbPrk->setCurrentIndex(cbPrk->findText(qstr(group_.prefix), Qt::MatchExactly | Qt::MatchCaseSensitive));
    chkAlv->setChecked(group_.tieLine);
    chkBelso->setChecked(group_.internal);
    const std::pair<TNumEdit*, int> limits[] = {{edNLimMin, group_.dayMin},
                                                {edNLimMax, group_.dayMax},
                                                {edHLimMin, group_.monthMin},
                                                {edHLimMax, group_.monthMax}};
    for (const auto& [edit, value] : limits)
        edit->setText(QString::number(value));
    // Run once here so Ok's enabled state fits the loaded values before any signal arrives.
    cbParentChange();

    connect(cbParent, &QComboBox::currentIndexChanged, this, [this] { cbParentChange(); });
    // Only a new group's id can be typed; each edit rechecks that it is free.
    connect(ed_id, &QLineEdit::textEdited, this, [this] { cbParentChange(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { run([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmCoGrpName::run(const std::function<void()>& handler)
{
    runGuarded(coGrpNameWords(), s_.LanguageIndex, handler);
}

void TfrmCoGrpName::cbParentChange()
{
    const int parent = cbParent->currentData().toInt();
    // toInt gives 0 for text that is no number, and 0 is then checked like any other id.
    const int id = isNew_ ? ed_id->text().toInt() : group_.id;
    // A new group's id is no other group's (the store refuses it as well).
    const bool idFree =
        !isNew_ || std::none_of(groups_.begin(), groups_.end(), [id](const TrunkGroup& g) { return g.id == id; });
    // Ok stays enabled only for a free id together with either no parent (-1) or a parent for
    // which wouldMakeCycle reports false.
    btnOk->setEnabled(idFree && (parent == -1 || !wouldMakeCycle(groups_, id, parent)));
}

void TfrmCoGrpName::btnOkClick()
{
    // Starting from group_ keeps the fields this dialog does not show.
    TrunkGroup g = group_;
    if (isNew_)
        g.id = ed_id->text().toInt();
    g.name = text(ed_name->text());
    g.parent = cbParent->currentData().toInt();
    g.package = cbSzolg->currentIndex() >= 0 ? cbSzolg->currentData().toInt() : 0;
    g.prefix = cbPrk->currentIndex() >= 0 ? text(cbPrk->currentText()) : std::string();
    g.tieLine = chkAlv->isChecked();
    g.internal = chkBelso->isChecked();
    g.dayMin = static_cast<int>(edNLimMin->Value());
    g.dayMax = static_cast<int>(edNLimMax->Value());
    g.monthMin = static_cast<int>(edHLimMin->Value());
    g.monthMax = static_cast<int>(edHLimMax->Value());
    // If save throws, the steps below and accept are skipped, so the dialog stays open with the
    // entries as typed.
    TrunkGroups(s_.SiteDataPath).save(right_, g, isNew_);
    if (g.parent == -1) {
        // A top group's package prices the site's calls by default.
        setSiteDefaultPackage(right_, s_.SharedDataPath, s_.SysID, g.package);
        // The in-memory setting follows the stored one, so the next new group is proposed with
        // this package.
        s_.SysDefSzolg = g.package;
    }
    group_ = g;
    // Compared with the parent read at open, not with the parent shown at some point during
    // editing.
    parentChanged_ = g.parent != openedParent_;
    accept();
}

}  // namespace klv
