/*
 * Page geometry and text fitting for printing. printArea turns millimetre margins into painter
 * coordinates, scaledFont shrinks a font in steps of one device pixel, and drawCell and
 * wrappedLines keep text inside a width. fitTable chooses between one-line and two-line captions
 * for the column fit. Each width is measured with QFontMetricsF on the given device, and
 * fitColumns results are compared by the number of bands across, then by scale.
 */
#include "main/core/print/printpage.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace klv::print {

namespace {

// Printers leave a few millimetres at the edges unprinted, whatever their driver says.
constexpr double kLeastMarginMm = 5;

}  // namespace

// Logical horizontal dpi over 25.4 mm per inch: 600 dpi gives about 23.6 units per mm.
double unitsPerMm(const QPagedPaintDevice& device) { return device.logicalDpiX() / 25.4; }

QRectF printArea(const QPagedPaintDevice& device, const QMarginsF& marginsMm)
{
    const QPageLayout layout = device.pageLayout();
    const QRectF paper = layout.fullRect(QPageLayout::Millimeter);
    const QRectF painted = layout.paintRect(QPageLayout::Millimeter);
    // The printer's own margins, in millimetres.
    QPageLayout own = layout;
    // The copy's minimum is cleared first so that its margins can be set to the printer's minimum,
    // and those are then read back in millimetres whatever unit the layout uses.
    own.setMinimumMargins(QMarginsF());
    own.setMargins(layout.minimumMargins());
    const QMarginsF least = own.margins(QPageLayout::Millimeter);
    // Never nearer the edge than a printer prints, nor outside the part of the page the device
    // paints (the preview shows no more than that).
    const auto margin = [](double asked, double printer, double painting) {
        // Each edge takes the largest of the four: with 3 mm asked, 4.2 mm for the printer and 0
        // mm of painting margin, the 5 mm floor wins.
        return std::max({asked, printer, painting, kLeastMarginMm});
    };
    const QRectF wanted =
        paper.adjusted(margin(marginsMm.left(), least.left(), painted.left() - paper.left()),
                       margin(marginsMm.top(), least.top(), painted.top() - paper.top()),
                       -margin(marginsMm.right(), least.right(), paper.right() - painted.right()),
                       -margin(marginsMm.bottom(), least.bottom(), paper.bottom() - painted.bottom()));
    const double perMm = unitsPerMm(device);
    // The rectangle is measured from the painted area's top-left corner and converted to device
    // units.
    return {(wanted.left() - painted.left()) * perMm, (wanted.top() - painted.top()) * perMm, wanted.width() * perMm,
            wanted.height() * perMm};
}

QFont scaledFont(const QFont& font, double scale, QPaintDevice* device)
{
    // A font is never scaled up: full size or larger is returned as it is.
    if (scale >= 1.0)
        return font;
    // Letters, digits and blanks in the proportions of a printed list.
    static const QString sample =
        QStringLiteral("2026.12.15 08:30:45 0:02:00 [109] Vendégszoba 12 123 456.78 Ft ABCXYZ");
    const double allowed = QFontMetricsF(font, device).horizontalAdvance(sample) * scale;
    QFont scaled = font;
    const bool byPoints = font.pointSizeF() > 0;
    // One pixel of the device, in the font's unit.
    const double step = byPoints ? 72.0 / std::max(1, device->logicalDpiY()) : 1.0;
    double size = (byPoints ? font.pointSizeF() : font.pixelSize()) * scale;
    for (;;) {
        if (byPoints)
            scaled.setPointSizeF(size);
        else
            scaled.setPixelSize(std::max(1, static_cast<int>(size)));
        // The tiny tolerance absorbs rounding; the loop also stops when one more step would leave
        // less than one step of size, so the font never shrinks to nothing.
        if (QFontMetricsF(scaled, device).horizontalAdvance(sample) <= allowed * (1 + 1e-9) || size - step < step)
            return scaled;
        size -= step;
    }
}

void drawCell(QPainter& painter, const QRectF& cell, const QString& text, Qt::Alignment alignment)
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    // The layout measured at the nominal font; a smaller font may round a hair wider.
    const bool tooWide = metrics.horizontalAdvance(text) > cell.width() * 1.02;
    const QString shown = tooWide ? metrics.elidedText(text, Qt::ElideRight, cell.width()) : text;
    // TextDontClip lets a slightly wider text still show in full.
    painter.drawText(cell, static_cast<int>(alignment | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip),
                     shown);
}

QStringList wrappedLines(const QString& text, const QFont& font, double width, QPaintDevice* device)
{
    const QFontMetricsF metrics(font, device);
    const auto fits = [&](const QString& line) {
        QString shown = line;
        while (shown.endsWith(QLatin1Char(' ')))
            shown.chop(1);
        return metrics.horizontalAdvance(shown) <= width;
    };
    const auto breaksAfter = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('_') || c == QLatin1Char(':');
    };
    QStringList lines;
    QString line;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = at;
        while (end < text.size() && !breaksAfter(text[end]))
            ++end;
        // The break character stays at the end of its piece, so a blank travels with the word
        // before it.
        if (end < text.size())
            ++end;
        const QString piece = text.mid(at, end - at);
        // fits() ignores trailing blanks, so a piece ending in a blank can still complete a full
        // line.
        if (fits(line + piece)) {
            line += piece;
            at = end;
        } else if (!line.isEmpty()) {
            // The current line is closed without consuming the piece; the next pass tries the
            // piece again on an empty line.
            lines << line.trimmed();
            line.clear();
        } else {
            // A word wider than the field: as much of it as fits (at least a letter, never half
            // of a character that takes two code units).
            qsizetype n = 1;
            while (n < piece.size() && fits(piece.left(n + 1)))
                ++n;
            if (n < piece.size() && piece[n].isLowSurrogate())
                n = n > 1 ? n - 1 : n + 1;
            lines << piece.left(n);
            at += n;
        }
    }
    // An empty text yields one empty line, and a final partial line is kept.
    if (!line.isEmpty() || lines.isEmpty())
        lines << line.trimmed();
    return lines;
}

namespace {

// The caption on two lines where that is narrower than on one.
QStringList brokenCaption(const QString& caption, const QFontMetricsF& metrics)
{
    QStringList best{caption};
    double bestWidth = metrics.horizontalAdvance(caption);
    for (qsizetype at = 1; at + 1 < caption.size(); ++at) {
        const bool blank = caption[at] == QLatin1Char(' ');
        // A break goes at a blank or right after a full stop, as in "Hív. szám"; the ends of the
        // caption are never candidates.
        const bool afterStop = caption[at - 1] == QLatin1Char('.');
        if (!blank && !afterStop)
            continue;
        const QString first = caption.left(at).trimmed();
        const QString second = caption.mid(at).trimmed();
        if (first.isEmpty() || second.isEmpty())
            continue;
        const double width = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        // Only a strictly narrower split replaces the current best, so ties keep the caption on
        // one line.
        if (width < bestWidth) {
            best = {first, second};
            bestWidth = width;
        }
    }
    return best;
}

double widthOf(const QStringList& lines, const QFontMetricsF& metrics)
{
    double width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    return width;
}

// Fewer pages across first, then the larger font.
bool better(const ColumnFit& a, const ColumnFit& b)
{
    if (a.bands.size() != b.bands.size())
        return a.bands.size() < b.bands.size();
    // At equal band counts the larger scale wins, with a tolerance so that equal scales do not
    // count as better.
    return a.scale > b.scale + 1e-9;
}

}  // namespace

FittedTable fitTable(const std::vector<QString>& captions, const QFont& captionFont,
                     const std::vector<double>& cellWidths, double pad, QPaintDevice* device, const FitOptions& options)
{
    const QFontMetricsF metrics(captionFont, device);
    const auto widthsOf = [&](const std::vector<QStringList>& lines) {
        std::vector<double> widths;
        for (size_t i = 0; i < lines.size(); ++i)
            widths.push_back(std::max(widthOf(lines[i], metrics), i < cellWidths.size() ? cellWidths[i] : 0.0) + pad);
        return widths;
    };
    FittedTable table;
    for (const QString& caption : captions)
        table.captions.push_back({caption});
    table.fit = fitColumns(widthsOf(table.captions), options);
    // One page across at full size cannot be bettered, so the broken captions are not even tried.
    if (table.fit.scale >= 1.0 && table.fit.bands.size() == 1)
        return table;
    std::vector<QStringList> broken;
    for (const QString& caption : captions)
        broken.push_back(brokenCaption(caption, metrics));
    const ColumnFit brokenFit = fitColumns(widthsOf(broken), options);
    // Broken captions are taken only if they give fewer bands or a larger scale; otherwise
    // captionLines stays 1.
    if (better(brokenFit, table.fit)) {
        table.fit = brokenFit;
        table.captions = broken;
        for (const QStringList& lines : broken)
            table.captionLines = std::max(table.captionLines, static_cast<int>(lines.size()));
    }
    return table;
}

}  // namespace klv::print
