/*
 * Builds the text preview for character-mode printing: a read-only, unwrapped, fixed-pitch text
 * box with Print and Close buttons. The caller calls prepare first, because it empties the box and
 * sizes the window, and then setText to fill it. Print hands the current text to the printText
 * callback and then accepts the dialog. Close only rejects it.
 */
#include "main/ui/lists/charpreviewwindow.h"

#include "platform/words/wordtable.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace klv {

const WordTable& charPreviewWords()
{
    static const WordTable table{
        {"%Form%", "Nyomtatás előnézet", "Print preview", ""},
        {"btnPrint", "&Nyomtatás", "&Print", ""},
        {"btnClose", "&Bezár", "&Close", ""},
    };
    return table;
}

TfrmCharPrev::TfrmCharPrev(int languageIndex, QWidget* parent) : QDialog(parent)
{
    setObjectName("frmCharPrev");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Columns of the printed lines only line up in a monospaced font, so if Courier New does not
    // resolve to a fixed-pitch font, the system's fixed font is used instead.
    if (!QFontInfo(font).fixedPitch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    Memo1->setFont(font);
    btnPrint = new QPushButton(this);
    btnPrint->setObjectName("btnPrint");
    btnClose = new QPushButton(this);
    btnClose->setObjectName("btnClose");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addLayout(buttons);
    charPreviewWords().apply(this, languageIndex);
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmCharPrev::prepare(bool landscape, int lineWidth)
{
    Memo1->clear();
    // Width fits lineWidth + 4 zero characters plus the vertical scroll bar, both frames and 24 px
    // of slack. For example, lineWidth 80 with 8 px characters, a 17 px scroll bar and a 1 px
    // frame gives 672 + 17 + 2 + 24 = 715 px, and 1001 px high in portrait.
    const int width = QFontMetrics(Memo1->font()).horizontalAdvance(QString(lineWidth + 4, '0'))
        + Memo1->verticalScrollBar()->sizeHint().width() + 2 * Memo1->frameWidth() + 24;
    const int height = static_cast<int>((landscape ? 0.7 : 1.4) * width);
    resize(width, height);
    // With no primary screen the window keeps its size but is not moved; otherwise it is centred
    // horizontally at the top of the available area.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - width) / 2, area.top());
    }
}

void TfrmCharPrev::setText(const std::string& text) { Memo1->setPlainText(QString::fromStdString(text)); }

std::string TfrmCharPrev::text() const { return Memo1->toPlainText().toStdString(); }

void TfrmCharPrev::btnPrintClick()
{
    // Without a callback, Print still accepts and closes the dialog.
    if (printText)
        printText(text());
    accept();
}

}  // namespace klv
