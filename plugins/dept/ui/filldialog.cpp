/*
 * Dialog that takes a from number, a to number and a code pattern, then creates a numbered run of
 * units of one kind at once. OK reads the site's defaults from the shared database and passes the
 * request to checkBulkRequest. On a problem it moves focus to the edit at fault, with a warning
 * for too many units or too long a code, and the dialog stays open. Only after a passed check is
 * the site database opened and createUnits called; made() then returns its count. Any exception
 * shows its message and leaves the dialog open.
 */
#include "plugins/dept/ui/filldialog.h"

#include "plugins/dept/ui/fieldrows.h"

#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv::dept {

namespace {

const WordTable& fillWords()
{
    // The widgets' object names select their texts; the keys starting with "@" are messages read
    // through text().
    static const WordTable table{
        {"%Form%", "Feltöltés", "Fill", "Fill"},
        {"lblFrom", "...tól:", "From:", ""},
        {"lblTo", "...ig:", "To:", ""},
        {"lblFormat", "Formátum:", "Format:", ""},
        {"btnOK", "&OK", "&Ok", "&Ok"},
        {"btnCancel", "&Mégsem", "&Cancel", "&Stergere"},
        {"@cTooMany", "Egyszerre legfeljebb ennyi egység hozható létre: ", "At most this many units at once: ",
         "Cel mult atatea unitati deodata: "},
        {"@cKeyTooLong", "A kód hosszabb lenne 12 karakternél: ", "The code would be longer than 12 characters: ",
         "Codul ar fi mai lung de 12 caractere: "},
    };
    return table;
}

}  // namespace

TfrmFill::TfrmFill(int lang, int siteId, UnitKind kind, std::string siteFolder, std::string sharedFolder,
                   QWidget* parent)
    : QDialog(parent),
      lang_(lang),
      siteId_(siteId),
      kind_(kind),
      siteFolder_(std::move(siteFolder)),
      sharedFolder_(std::move(sharedFolder))
{
    setObjectName("frmFill");
    // The window has a title but no window buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    edFrom_ = lineEdit(this, "edFrom");
    // Starting values for the run: 100 to 200.
    edFrom_->setText("100");
    edTo_ = lineEdit(this, "edTo");
    edTo_->setText("200");
    edFormat_ = lineEdit(this, "edFormat");
    addRow(form, "lblFrom", edFrom_);
    addRow(form, "lblTo", edTo_);
    addRow(form, "lblFormat", edFormat_);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(this);
    ok->setObjectName("btnOK");
    // Enter presses OK.
    ok->setDefault(true);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName("btnCancel");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmFill::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The texts are applied last, once every named widget exists.
    fillWords().apply(this, lang_);
}

void TfrmFill::btnOKClick()
{
    BulkRequest request;
    request.kind = kind_;
    // The numbers go on as raw text; checkBulkRequest judges whether they are valid and in order.
    request.from = edFrom_->text().toStdString();
    request.to = edTo_->text().toStdString();
    // The pattern is the typed text itself, blanks and all.
    request.pattern = edFormat_->text().toStdString();
    try {
        Database shared(sharedFolder_);
        // The same defaults feed both the check and the example key in the warning.
        const BulkDefaults defaults = readBulkDefaults(shared, siteId_);
        switch (checkBulkRequest(request, defaults)) {
        case BulkProblem::None:
            break;
        case BulkProblem::BadFrom:
            edFrom_->setFocus();
            return;
        case BulkProblem::BadTo:
        case BulkProblem::ToBelowFrom:
            edTo_->setFocus();
            return;
        case BulkProblem::TooMany:
            showWarning(fillWords().text("@cTooMany", lang_) + std::to_string(kMaxBulkUnits));
            edTo_->setFocus();
            return;
        case BulkProblem::KeyTooLong:
            // The warning shows, as an example, the code that the to number would receive under
            // the pattern.
            showWarning(fillWords().text("@cKeyTooLong", lang_)
                        + bulkKey(kind_, request.pattern, defaults.nodeText, std::atoll(request.to.c_str())));
            edFormat_->setFocus();
            return;
        }
        // The site database is opened only after the request has passed the check.
        Database site(siteFolder_);
        // made_ changes only when createUnits returns; an exception leaves the earlier count in
        // place.
        made_ = createUnits(site, request, defaults);
    } catch (const std::exception& e) {
        showError(e.what());
        return;
    }
    accept();
}

}  // namespace klv::dept
