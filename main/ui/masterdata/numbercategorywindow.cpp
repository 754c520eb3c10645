/*
 * Lists the number categories by name and edits them through NumberCategories on the site data
 * path. Clicking a name loads its name, note and code. Modify, Add as new and Delete write through
 * the store and then reload the list with FormActivate. editChanged keeps the two saving buttons
 * in step with the typed name. code_ and name_ hold the category last picked or saved, and Modify
 * and Delete act on code_.
 */
#include "main/ui/masterdata/numbercategorywindow.h"

#include "main/core/masterdata/customernumbers.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/windowparts.h"
#include "platform/rules/refusalwords.h"
#include "platform/words/wordtable.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv {

const WordTable& telcsopWords()
{
    // The window's texts merged with the shared refusal words.
    static const WordTable table = withRefusalWords({
        {"%Form%", "Hívószám kategóriák", "Call numbers groups", ""},
        {"lbled_nev", "Kategória neve:", "Category name:", ""},
        {"lbled_megj", "Megjegyzés:", "Note:", ""},
        {"btn_Mod", "&Módosítás", "&Modify", ""},
        {"btn_New", "&Felvétel újként", "&Add as new", ""},
        {"btn_Del", "&Törlés", "&Delete", ""},
        {"btnClose", "&Bezár", "&Close", ""},
    });
    return table;
}

Tfrmtelcsop::Tfrmtelcsop(MainSettings& settings, RightProof<rights::Numbers> right, QWidget* parent)
    : QDialog(parent), s_(settings), right_(right)
{
    setObjectName("frmtelcsop");
    setModal(true);
    lbNev = makeNamed<QListWidget>(this, "lbNev");
    // Sorted, so the list shows names alphabetically rather than in store order.
    lbNev->setSortingEnabled(true);
    ed_nev = makeNamed<QLineEdit>(this, "ed_nev");
    ed_nev->setMaxLength(40);
    ed_megj = makeNamed<QLineEdit>(this, "ed_megj");
    ed_megj->setMaxLength(250);
    btn_Mod = makeNamed<QPushButton>(this, "btn_Mod");
    btn_Mod->setDefault(true);
    btn_New = makeNamed<QPushButton>(this, "btn_New");
    btn_Del = makeNamed<QPushButton>(this, "btn_Del");
    btnClose = makeNamed<QPushButton>(this, "btnClose");
    // Nothing can be saved or deleted until a category is picked or a name is typed.
    for (QPushButton* b : {btn_Mod, btn_New, btn_Del})
        b->setEnabled(false);
    auto* form = new QFormLayout;
    form->addRow(labelFor(ed_nev), ed_nev);
    form->addRow(labelFor(ed_megj), ed_megj);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btn_Mod, btn_New, btn_Del, btnClose})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbNev, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(460, 400);
    telcsopWords().apply(this, s_.LanguageIndex);

    connect(lbNev, &QListWidget::itemClicked, this, [this] { run([this] { lbNevClick(); }); });
    for (QLineEdit* e : {ed_nev, ed_megj})
        connect(e, &QLineEdit::textEdited, this, [this] { editChanged(); });
    connect(btn_Mod, &QPushButton::clicked, this, [this] { run([this] { btn_ModClick(); }); });
    connect(btn_New, &QPushButton::clicked, this, [this] { run([this] { btn_NewClick(); }); });
    connect(btn_Del, &QPushButton::clicked, this, [this] { run([this] { btn_DelClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void Tfrmtelcsop::run(const std::function<void()>& handler) { runGuarded(telcsopWords(), s_.LanguageIndex, handler); }

void Tfrmtelcsop::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs on every show, so the list is re-read each time the window opens.
    run([this] { FormActivate(); });
}

void Tfrmtelcsop::FormActivate()
{
    lbNev->clear();
    for (const NumberCategory& c : NumberCategories(s_.SiteDataPath).all())
        lbNev->addItem(qstr(c.name));
}

void Tfrmtelcsop::lbNevClick()
{
    const QListWidgetItem* item = lbNev->currentItem();
    if (!item)
        return;
    btn_Del->setEnabled(true);
    // The category is found by its name. editChanged keeps names unique, and the first match wins.
    for (const NumberCategory& c : NumberCategories(s_.SiteDataPath).all())
        if (qstr(c.name) == item->text()) {
            ed_nev->setText(qstr(c.name));
            ed_megj->setText(qstr(c.note));
            code_ = c.code;
            name_ = qstr(c.name);
            return;
        }
}

void Tfrmtelcsop::editChanged()
{
    // A category is chosen by its name: a new one takes a name no category has, a changed one
    // keeps its own or takes such a name.
    const QString name = typedKey(ed_nev->text());
    const bool listed = !lbNev->findItems(name, Qt::MatchExactly).isEmpty();
    btn_Mod->setEnabled(!name.isEmpty() && (!listed || name == name_));
    btn_New->setEnabled(!name.isEmpty() && !listed);
}

void Tfrmtelcsop::btn_ModClick()
{
    NumberCategories(s_.SiteDataPath).modify(right_, code_, text(typedKey(ed_nev->text())), text(ed_megj->text()));
    // name_ takes the new name so that editChanged treats it as the category's own name.
    name_ = typedKey(ed_nev->text());
    btn_Mod->setEnabled(false);
    // Both buttons stay off until the next edit. The edits keep their text while the list reloads.
    btn_New->setEnabled(false);
    FormActivate();
}

void Tfrmtelcsop::btn_NewClick()
{
    btn_Mod->setEnabled(false);
    btn_New->setEnabled(false);
    // add returns the new code, so a later Modify or Delete acts on the category just added.
    code_ = NumberCategories(s_.SiteDataPath).add(right_, text(typedKey(ed_nev->text())), text(ed_megj->text()));
    name_ = typedKey(ed_nev->text());
    FormActivate();
}

void Tfrmtelcsop::btn_DelClick()
{
    btn_Del->setEnabled(false);
    // The edits keep their text after the delete, and the list is reloaded without the removed
    // name.
    NumberCategories(s_.SiteDataPath).remove(right_, code_);
    FormActivate();
}

}  // namespace klv
