// TMainForm: the traffic graph of the last days beside the pricing memo.
#include "main/app/mainwindow.h"

#include "common/clock.h"
#include "common/displaytext.h"
#include "main/app/graphimage.h"
#include "main/core/trafficgraph/trafficgraph.h"
#include "platform/fs/paths.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

namespace klv {

// Passes the move to QLabel first, then reports only the horizontal position, cut to whole pixels,
// which is all Image1MouseMove needs to find the day under the cursor.
void GraphImage::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    emit mouseMoved(static_cast<int>(event->position().x()));
}

// The signal goes out after QLabel has taken the new size; buildGraph connects it to
// pnlimg2Resize.
void GraphImage::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    emit resized();
}

// Builds a strip of label, day spin box and label above the graph image. Every widget is parented
// to the panel, and the panel to the window. The spin box writes the day count into the settings
// before each redraw.
QWidget* TMainForm::buildGraph()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("pnlGraph");
    auto* strip = new QHBoxLayout;
    auto* lblPast = new QLabel(panel);
    lblPast->setObjectName("lblPast");
    spDays = new QSpinBox(panel);
    spDays->setObjectName("spDays");
    // The range includes 0 so the graph can be switched off; DrawGraph draws nothing for 0 days.
    spDays->setRange(0, kGraphMaxDays);
    auto* lblDays = new QLabel(panel);
    lblDays->setObjectName("lblDays");
    strip->addWidget(lblPast);
    strip->addWidget(spDays);
    strip->addWidget(lblDays);
    strip->addStretch(1);

    pnlimg2 = new QWidget(panel);
    pnlimg2->setObjectName("pnlimg2");
    auto* image = new GraphImage(pnlimg2);
    Image1 = image;
    Image1->setObjectName("Image1");
    Image1->setMinimumSize(120, 80);
    Image1->setScaledContents(true);
    // With an ignored size policy the pixmap's size never drives the layout, and scaled contents
    // stretch the picture to whatever room the label gets.
    Image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* imageLayout = new QVBoxLayout(pnlimg2);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    imageLayout->addWidget(Image1);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(strip);
    layout->addWidget(pnlimg2, 1);

    connect(spDays, &QSpinBox::valueChanged, this, [this](int value) {
        settings_.GraphDays = value;
        guarded([this] { DrawGraph(); });
    });
    connect(image, &GraphImage::mouseMoved, this, [this](int x) { Image1MouseMove(x); });
    connect(image, &GraphImage::resized, this, [this] { pnlimg2Resize(); });
    return panel;
}

void TMainForm::DrawGraph()
{
    // Not before the site's tables are checked, and only for 1 to 365 days.
    const int days = spDays->value();
    if (FirstActivation || days <= 0 || days > kGraphMaxDays)
        return;
    const QSize size = Image1->size();
    // A floor of 32 pixels keeps the picture drawable on a collapsed label and keeps the width
    // minus 16 positive.
    QImage picture(std::max(size.width(), 32), std::max(size.height(), 32), QImage::Format_RGB32);
    // 16 pixels of the width lie outside the day columns. For example, a width of 381 with 30 days
    // gives (381 - 16) / 30 ≈ 12.17 pixels per day. The value is kept for the mouse handler.
    PixelsPerDay = double(picture.width() - 16) / days;
    // The DAT folder is found whatever its case; if it is not there, the path falls back to the
    // site folder plus "DAT".
    const auto dat = paths::resolveCaseInsensitive(settings_.SiteDataPath, "DAT");
    const TrafficCounts counts =
        countTraffic(paths::withTrailingSlash(dat ? *dat : settings_.SiteDataPath + "DAT"), days, Clock::today());
    drawTrafficGraph(picture, counts, days);
    Image1->setPixmap(QPixmap::fromImage(picture));
}

void TMainForm::Image1MouseMove(int x)
{
    const int days = spDays->value();
    // Nothing is shown with no days, or when a day is narrower than a pixel (for example 365 days
    // on a narrow image), because then no single date lies under a pixel.
    if (days == 0 || PixelsPerDay < 1)
        return;
    panels_[0]->setText(QString::fromStdString(DateToStr(dateUnderMouse(x, PixelsPerDay, Clock::today()))));
}

// A resize does not redraw at once; it only sets the countdown to 1.
void TMainForm::pnlimg2Resize() { GraphCountdown = 1; }

}  // namespace klv
