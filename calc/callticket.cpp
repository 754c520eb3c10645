/*
 * Lays out and paints the one-page call ticket. layoutCallTicket turns a CallTicket and page
 * measures into positioned texts and one frame, with no Qt in it. paintCallTicket measures fonts
 * on the device, calls the layout and draws each item. DefaultTicketPrinter sends this to the
 * default printer, and only from the GUI application's thread.
 */
#include "calc/callticket.h"

#include "calc/calchelpers.h"
#include "calc/monitorline.h"
#include "common/displaytext.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>

#include <cstdio>
#include <stdexcept>

namespace klv::calc {

namespace {

// Used both as a label and, measured in Arial 12, as labelWidth, which sets where the value column
// starts.
constexpr const char* kTimeLabel = "Hívás időpontja / Date & time of call:";

// Every font is Arial; Frame gets the 10-point font though frames draw no text.
QFont fontFor(TicketItem::Font f)
{
    QFont font(QStringLiteral("Arial"));
    switch (f) {
    case TicketItem::Font::Title:
        font.setPointSize(12);
        font.setBold(true);
        font.setUnderline(true);
        break;
    case TicketItem::Font::Regular12:
        font.setPointSize(12);
        break;
    case TicketItem::Font::Bold12:
        font.setPointSize(12);
        font.setBold(true);
        break;
    case TicketItem::Font::Regular10:
    case TicketItem::Font::Frame:
        font.setPointSize(10);
        break;
    }
    return font;
}

// seconds counts from midnight: 3725 gives 01:02:05. Hours are not wrapped, so 90000 shows as
// 25:00:00.
std::string dateTimeText(const Date& d, int64_t seconds)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02lld:%02lld:%02lld", d.year, d.month, d.day,
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds % 3600 / 60),
                  static_cast<long long>(seconds % 60));
    return buf;
}

class DefaultTicketPrinter : public TicketPrinter {
public:
    void print(const CallTicket& ticket) override
    {
        // Printing needs a GUI application on its thread; a host without one prints nothing.
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app || QThread::currentThread() != app->thread())
            return;
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        // With no default printer the ticket is dropped without a message.
        if (info.isNull())
            return;
        QPrinter printer(info);
        printer.setDocName(QStringLiteral("Kalvora hívásjegy"));
        paintCallTicket(printer, ticket);
    }
};

}  // namespace

std::vector<TicketItem> layoutCallTicket(const CallTicket& t, const TicketMetrics& m)
{
    using F = TicketItem::Font;
    // c is the row step of most rows, the title height plus 4. With w = 10 and labelWidth = 300,
    // labels start at x = 50 and values at x2 = 400.
    const int w = m.w, h = m.h, c = h + 4, W = m.pageWidth, H = m.pageHeight;
    const int x = 5 * w;
    const int x2 = 5 * w + 50 + m.labelWidth;
    std::vector<TicketItem> items;
    auto text = [&](F f, std::string s, int px, int py) { items.push_back(TicketItem{f, std::move(s), px, py, 0, 0}); };

    const std::string title = "Telephone bill";
    // Centred: on a 1000-pixel page a 200-pixel-wide title starts at 400.
    text(F::Title, title, (W - m.textWidth(title, F::Title)) / 2, h + 44);
    text(F::Title, t.operatorName, x, 3 * h + 52);
    text(F::Regular12, t.operatorAddr, x, 4 * c + 40);
    text(F::Regular12, t.operatorAddr2, x, 5 * c + 40);
    // The frame spans from 20 pixels left of the labels to 20 pixels short of the right edge,
    // between rows 6 and 14 of step c.
    items.push_back(TicketItem{F::Frame, {}, x - 20, 6 * c + 40, W - 20, 14 * c + 40});
    text(F::Regular10, "Mellék / Extension:", x, 7 * h + 68);
    text(F::Regular10, "[" + t.extension + "] " + t.extensionName, x2, 7 * h + 68);
    text(F::Regular10, kTimeLabel, x, 8 * c + 40);
    text(F::Regular10, dateTimeText(t.date, t.start), x2, 8 * c + 40);
    text(F::Regular10, "Hívás időtartama / Call duration:", x, 9 * h + 76);
    text(F::Regular10, SecondsToText(t.duration), x2, 9 * h + 76);
    text(F::Regular10, "Hívott szám / Called number:", x, 10 * h + 80);
    text(F::Regular10, t.called, x2, 10 * h + 80);
    text(F::Bold12, "Hívás díja / Price of call:", x, 12 * c + 40);
    text(F::Bold12, priceText(t.grossPrice, t.currency), x2, 12 * c + 40);
    const std::string printed = "Date of print: " + DateTimeToStr(t.printedAt);
    // The print date and the version line share this left edge, so both end about 100 pixels from
    // the right edge at the width of the print-date text.
    const int px = W - m.textWidth(printed, F::Regular10) - 100;
    text(F::Regular10, printed, px, H - 6 * c);
    text(F::Regular10, "Kalvora V1.3", px, H - 5 * c);
    return items;
}

void paintCallTicket(QPaintDevice& device, const CallTicket& ticket)
{
    QPainter painter;
    // When begin fails, nothing has been drawn and no painter is left open.
    if (!painter.begin(&device))
        throw std::runtime_error("The call ticket can't be printed: the printer did not start");
    const QFontMetrics title(fontFor(TicketItem::Font::Title), &device);
    TicketMetrics m;
    // Layout units come from the title font as this device measures it, so positions follow the
    // device's resolution.
    m.w = title.horizontalAdvance(QLatin1Char('X'));
    m.h = title.height();
    m.pageWidth = device.width();
    m.pageHeight = device.height();
    m.labelWidth =
        QFontMetrics(fontFor(TicketItem::Font::Regular12), &device).horizontalAdvance(QString::fromUtf8(kTimeLabel));
    // Captures device by reference, so it is valid only while this call and its layoutCallTicket
    // run.
    m.textWidth = [&device](const std::string& s, TicketItem::Font f) {
        return QFontMetrics(fontFor(f), &device).horizontalAdvance(QString::fromStdString(s));
    };
    for (const TicketItem& item : layoutCallTicket(ticket, m)) {
        if (item.font == TicketItem::Font::Frame) {
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(QPoint(item.x, item.y), QPoint(item.x2, item.y2)));
            continue;
        }
        const QFont font = fontFor(item.font);
        painter.setFont(font);
        // Items give the top of the text, but drawText takes the baseline, so the font's ascent is
        // added.
        painter.drawText(QPoint(item.x, item.y + QFontMetrics(font, &device).ascent()),
                         QString::fromStdString(item.text));
    }
    painter.end();
}

// Each call gives the caller a new printer object that it owns.
std::unique_ptr<TicketPrinter> makeDefaultTicketPrinter() { return std::make_unique<DefaultTicketPrinter>(); }

}  // namespace klv::calc
