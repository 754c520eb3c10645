/*
 * Builds bdepurge's single dialog: a read-only warning in bold red type, sized to fit its text,
 * then a question and two buttons. "Igen" runs purgeEngine and then accepts the dialog. "Nem" and
 * Esc reject it without touching anything, and since there is no close box, the buttons are the
 * way out. Object names are set so the tests can find each widget.
 */
#include "tools/bdepurge/purgedialog.h"

#include "tools/bdepurge/enginepurge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace klv::bdepurge {

TForm1::TForm1(QWidget* parent) : QDialog(parent)
{
    setObjectName("Form1");
    setWindowTitle("BDE uninstall");
    // A dialog border without a close box: it ends through its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName("Memo1");
    memo->setReadOnly(true);
    memo->setPlainText("Figyelem!!! \nCsak akkor futtassa ezt a programot, ha már \negyetlen alkalmazás sem "
                       "használja a Borland \nadatmotorját.");
    QFont bold = memo->font();
    bold.setBold(true);
    memo->setFont(bold);
    QPalette red = memo->palette();
    red.setColor(QPalette::Text, Qt::red);
    memo->setPalette(red);
    // As wide and as tall as the warning's lines in their bold type, so that none wraps or hides.
    const QFontMetrics metrics(bold);
    const QStringList lines = memo->toPlainText().split('\n');
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The width is the widest line plus margins, and the height is one line spacing per line plus
    // the same margins; for example, 4 lines at 17-pixel spacing with a 4-pixel document margin
    // and a 1-pixel frame give 2*(4+1)+4 = 14 and a height of 68 + 14 = 82.
    const int margins = 2 * (static_cast<int>(memo->document()->documentMargin()) + memo->frameWidth()) + 4;
    memo->setMinimumWidth(widest + margins);
    memo->setFixedHeight(metrics.lineSpacing() * static_cast<int>(lines.size()) + margins);
    // Without wrapping or scroll bars, the computed size alone decides what shows; the GUI test
    // checks that nothing is left to scroll to.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* question = new QLabel("BDE (Borland adatmotor) eltávolítása a rendszerből?", this);
    question->setObjectName("Label1");
    question->setAlignment(Qt::AlignCenter);

    auto* yes = new QPushButton("&Igen", this);
    yes->setObjectName("btnYes");
    QPalette redText = yes->palette();
    redText.setColor(QPalette::ButtonText, Qt::red);
    yes->setPalette(redText);
    // Keeps "Igen" from becoming the default button when it gets focus, so Enter cannot start the
    // removal.
    yes->setAutoDefault(false);
    auto* no = new QPushButton("&Nem", this);
    no->setObjectName("btnNo");
    no->setDefault(true);  // Enter; Esc rejects the dialog as "Nem" does

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo);
    layout->addWidget(question);
    layout->addLayout(buttons);

    // "Igen" goes through btnYesClick, so the purge runs to its end before accept closes the
    // dialog.
    connect(yes, &QPushButton::clicked, this, [this] { btnYesClick(); });
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm1::btnYesClick()
{
    purgeEngine();
    accept();
}

}  // namespace klv::bdepurge
