/*
 * A modal month chooser for the cost-limit calculation. It shows a label, a combo box of month
 * names in the program's language, and OK and Cancel buttons, with captions applied from
 * hoSelWords. Execute preselects an entry and turns the outcome into a month number, or 0.
 */
#include "main/ui/cumulative/monthpickerdialog.h"

#include "main/ui/cumulative/cumulativewords.h"
#include "platform/gui/uilanguage.h"
#include "platform/words/wordtable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv {

THoSelForm::THoSelForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("HoSelForm");
    // Only the title hint is asked for, so the frame's other title-bar buttons are turned off
    // where the platform honours custom hints.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(this);
    label->setObjectName("Label1");
    layout->addWidget(label);
    HonapCB = new QComboBox(this);
    HonapCB->setObjectName("HonapCB");
    // The month names of the program's language, each beginning in upper case.
    const QLocale locale = localeOf(currentLanguage());
    // The item at index m - 1 holds month m, and Execute relies on that when it adds 1.
    for (int m = 1; m <= 12; ++m) {
        QString name = locale.standaloneMonthName(m, QLocale::LongFormat);
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        HonapCB->addItem(name);
    }
    layout->addWidget(HonapCB);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName("btnOK");
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    hoSelWords().apply(this);
}

int THoSelForm::Execute(int preselect)
{
    // Out-of-range requests are pinned to the list: 15 selects index 11 and -1 selects index 0.
    HonapCB->setCurrentIndex(std::clamp(preselect, 0, 11));
    // Index 0 returns month 1; closing without OK returns 0, which no month uses.
    return exec() == QDialog::Accepted ? HonapCB->currentIndex() + 1 : 0;
}

}  // namespace klv
