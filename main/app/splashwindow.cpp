/*
 * Shows the frameless splash window, with its picture, a caption and a progress bar, while the
 * program starts. startProgram creates it without a parent and advances it with StepIt. It closes
 * it when the login is over.
 */
#include "main/app/splashwindow.h"

#include "main/ui/common/programicon.h"
#include "platform/words/wordtable.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace klv {

const WordTable& proFormWords()
{
    // The caption is this window's only translated text, and its key matches the label's object
    // name.
    static const WordTable table{
        {"lblCaption", "Kalvora betöltés", "Kalvora loading", ""},
    };
    return table;
}

TProForm::TProForm(int languageIndex, QWidget* parent) : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName("ProForm");
    // The window deletes itself when it closes, which is why startProgram can create it with new
    // and only call close.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(427, 273);

    lblCaption = new QLabel(this);
    lblCaption->setObjectName("lblCaption");
    // The label is see-through, so the painted picture shows behind it and the white text.
    lblCaption->setAttribute(Qt::WA_TranslucentBackground);
    lblCaption->setStyleSheet(QStringLiteral("color: white;"));
    ProgBar = new QProgressBar(this);
    ProgBar->setObjectName("ProgBar");
    ProgBar->setRange(0, 100);
    ProgBar->setValue(0);
    ProgBar->setTextVisible(false);
    ProgBar->setFixedHeight(10);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addStretch(1);
    layout->addWidget(lblCaption);
    layout->addWidget(ProgBar);

    proFormWords().apply(this, languageIndex);
    // The window is centred on the primary screen. If there is no screen, it stays where Qt placed
    // it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

// Each step adds 10 and stops at the maximum of 100. The 1 + 1 + 4 + 4 steps that startProgram
// calls therefore fill the bar exactly.
void TProForm::StepIt() { ProgBar->setValue(std::min(ProgBar->maximum(), ProgBar->value() + 10)); }

void TProForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The picture is asked for at the window's current size and drawn over the whole window at
    // every paint.
    p.drawPixmap(rect(), splashPicture(size()));
}

}  // namespace klv
