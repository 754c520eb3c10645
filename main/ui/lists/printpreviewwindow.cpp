/*
 * Shows a report's pages in a modal dialog whose top panel drives a QPrintPreviewWidget. The page
 * box and the widget's previewChanged signal keep each other in step. The zoom box sets a custom
 * zoom factor, and the two fit buttons let the widget pick the zoom, which is then copied back
 * into the box. The caller's paint function draws the pages whenever the widget asks for them.
 * Each showing resets the page and the zoom, and after exec() the caller reads PrintRequested to
 * learn whether the dialog was closed for printing.
 */
#include "main/ui/lists/printpreviewwindow.h"

#include "platform/words/wordtable.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace klv {

// Apart from %Form%, the keys are the object names given to the widgets in TPrevForm's
// constructor, so a renamed widget no longer matches its row.
const WordTable& printPreviewWords()
{
    // A function-local static, so the table is built once, on the first call.
    static const WordTable table{
        {"%Form%", "Nyomtatási kép", "Print preview", "Print preview"},
        {"lblPage", "Oldal", "Page", "Page"},
        {"lblZoom", "Nagyítás", "Zoom", "Zoom"},
        {"Button1", "Lap méret", "Page size", "Page size"},
        {"Button2", "Kép méret", "Zoom fit", "Zoom fit"},
        {"PrintBtn", "Nyomtatás", "Print", "Print"},
    };
    return table;
}

TPrevForm::TPrevForm(QPrinter& printer, std::function<void(QPrinter&)> paint, int languageIndex, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("PrevForm");
    auto* lblPage = new QLabel(this);
    lblPage->setObjectName("lblPage");
    // Its range is set only in showEvent, once the page count is known.
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName("SpinEdit1");
    lblPages = new QLabel(this);
    lblPages->setObjectName("lblPages");
    auto* lblZoom = new QLabel(this);
    lblZoom->setObjectName("lblZoom");
    SpinEdit2 = new QSpinBox(this);
    SpinEdit2->setObjectName("SpinEdit2");
    // QSpinBox clamps any value to 10–300, so a fitted zoom outside that range shows as the
    // nearest bound.
    SpinEdit2->setRange(10, 300);
    SpinEdit2->setSingleStep(10);
    SpinEdit2->setSuffix(" %");
    Button1 = new QPushButton(this);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton(this);
    Button2->setObjectName("Button2");
    PrintBtn = new QPushButton(this);
    PrintBtn->setObjectName("PrintBtn");
    // The printer is held by pointer and not owned, so the caller's printer must outlive the
    // dialog.
    Preview = new QPrintPreviewWidget(&printer, this);
    Preview->setObjectName("QRPreview1");

    auto* top = new QHBoxLayout;
    top->addWidget(lblPage);
    top->addWidget(SpinEdit1);
    top->addWidget(lblPages);
    top->addSpacing(16);
    top->addWidget(lblZoom);
    top->addWidget(SpinEdit2);
    top->addSpacing(16);
    top->addWidget(Button1);
    top->addWidget(Button2);
    top->addStretch();
    top->addWidget(PrintBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Preview, 1);
    // Applied after every captioned widget has its object name.
    printPreviewWords().apply(this, languageIndex);
    lblPage->setBuddy(SpinEdit1);
    lblZoom->setBuddy(SpinEdit2);

    // paint is moved into the lambda; an empty function leaves the pages blank.
    connect(Preview, &QPrintPreviewWidget::paintRequested, this, [paint = std::move(paint)](QPrinter* p) {
        if (paint)
            paint(*p);
    });
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TPrevForm::SpinEdit1Change);
    connect(SpinEdit2, &QSpinBox::valueChanged, this, &TPrevForm::SpinEdit2Change);
    connect(Button1, &QPushButton::clicked, this, &TPrevForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TPrevForm::Button2Click);
    connect(PrintBtn, &QPushButton::clicked, this, &TPrevForm::PrintBtnClick);
    // Scrolling through the pages moves the page number along.
    connect(Preview, &QPrintPreviewWidget::previewChanged, this, [this] {
        // Blocked so the new value does not reach SpinEdit1Change and call setCurrentPage again.
        const QSignalBlocker block(SpinEdit1);
        SpinEdit1->setValue(Preview->currentPage());
    });

    // With no primary screen the dialog keeps its default size; an available area of 1920×1040
    // gives 1440×936.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(area.width() * 3 / 4, area.height() * 9 / 10);
    }
}

int TPrevForm::pageCount() const { return Preview->pageCount(); }

int TPrevForm::zoom() const { return SpinEdit2->value(); }

void TPrevForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Every showing starts on the first page at 100 %.
    PrintRequested = false;
    // The preview paints its pages as it is first shown; the pages are painted once only.
    if (Preview->pageCount() == 0)
        Preview->updatePreview();
    // At least 1, so the range stays valid when nothing was painted: 0 pages gives the range 1..1.
    const int pages = std::max(1, Preview->pageCount());
    {
        const QSignalBlocker block(SpinEdit1);
        SpinEdit1->setRange(1, pages);
        SpinEdit1->setValue(1);
    }
    lblPages->setText("/" + QString::number(Preview->pageCount()));
    Preview->setCurrentPage(1);
    // setValue emits valueChanged only when the value changes, so the explicit call below also
    // applies 100 % when the box already showed it.
    SpinEdit2->setValue(100);
    SpinEdit2Change(100);
}

void TPrevForm::SpinEdit1Change(int page) { Preview->setCurrentPage(page); }

void TPrevForm::SpinEdit2Change(int percent)
{
    // Leaves any fit mode set by the buttons before setting the factor; 150 gives 1.5.
    Preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    Preview->setZoomFactor(percent / 100.0);
}

void TPrevForm::showZoom()
{
    // Blocked so writing the fitted value does not run SpinEdit2Change, which would switch back to
    // a custom zoom; a factor of 0.734 shows as 73.
    const QSignalBlocker block(SpinEdit2);
    SpinEdit2->setValue(static_cast<int>(std::lround(Preview->zoomFactor() * 100)));
}

void TPrevForm::Button1Click()
{
    // Fits the whole page, then copies the resulting zoom into the box.
    Preview->fitInView();
    showZoom();
}

void TPrevForm::Button2Click()
{
    // Fits the page's width, then copies the resulting zoom into the box.
    Preview->fitToWidth();
    showZoom();
}

void TPrevForm::PrintBtnClick()
{
    // Set before accept() so the caller of exec() sees it; the next showEvent clears it again.
    PrintRequested = true;
    accept();
}

}  // namespace klv
