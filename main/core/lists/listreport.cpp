/*
 * Paints a call list's report onto a paged device through a private Painter whose running vertical
 * position y_ and page number are shared by all its drawing steps. paint() first lays out the
 * columns, measuring every row's text. It then draws the title block, whose units box may itself
 * run onto further pages. Next it splits the rows into page-sized chunks and draws one page per
 * column band of each chunk, closing every page with the footer. reportTotals computes the amounts
 * the title block shows, and boldFont gives the face used for labels and captions.
 */
#include "main/core/lists/listreport.h"

#include "common/displaytext.h"
#include "common/money.h"
#include "main/core/print/printpage.h"
#include "platform/print/printlayout.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace klv::lists {

namespace {

// One label in both report languages; hu is used when the report's language is 0, en for any other
// value.
struct Label {
    const char* hu;
    const char* en;
};
// These values index kLabels directly, so their order must match the order of the table's entries.
enum LabelId { File, Type, Units, Net, Vat, Rounding, Gross, Fee, Period, Daily, Limit, Page };
constexpr Label kLabels[] = {
    {"Lista állomány:", "Report file:"},
    {"Lista típusa:", "Report type:"},
    {"Egységek:", "Units:"},
    {"Nettó érték:", "Price:"},
    {"Áfa:", "VAT:"},
    {"Kerekítés:", "Rounding:"},
    {"Bruttó:", "Total:"},
    {"Előfizetés:", "Subscription:"},
    {"Lista idöszak:", "Report period:"},
    {"Napi időtartam:", "Diurnal period:"},
    {"Részletezési határ:", "Detail limit:"},
    {"Oldal:", "Page:"},
};

QString q(const std::string& s) { return QString::fromStdString(s); }

// Margins of the page besides RMargin, in millimetres.
constexpr double kMarginMm = 10;

// Draws one report: paintListReport builds one per call, and y_, page_, the fonts and the column
// layout hold only for that single paint() run.
class Painter {
public:
    // The print area leaves leftMarginMm on the left and 10 mm on the other three sides, and a
    // title line is a quarter taller than the font.
    Painter(QPagedPaintDevice& device, const ListReport& r) : device_(device), r_(r), p_(&device)
    {
        dpmm_ = print::unitsPerMm(device);
        area_ = print::printArea(device, QMarginsF(r.leftMarginMm, kMarginMm, kMarginMm, kMarginMm));
        bold_ = boldFont(r.font);
        lineHeight_ = QFontMetricsF(r.font, &device).height() * 1.25;
        left_ = area_.left();
        pageWidth_ = area_.right();
    }
    // False when the QPainter could not begin on the device; paint() is not called then.
    bool active() const { return p_.isActive(); }

    void paint()
    {
        layoutColumns();
        y_ = area_.top();
        titleBlock();
        // Two lines stay free at the foot of each page, since the footer is drawn one line above
        // the area's bottom.
        const double bottom = area_.bottom() - 2 * lineHeight_;
        const double captionHeight = rowHeight_ * (table_.captionLines + 0.25);
        // For example, with bottom 250, top 50, captionHeight 30 and rowHeight_ 10, (250 - 50 -
        // 30) / 10 gives 17 rows; the cast drops a partial row.
        const auto rowsIn = [&](double top) { return static_cast<int>((bottom - top - captionHeight) / rowHeight_); };
        if (r_.rows > 0 && rowsIn(y_) < 1) {
            // The title took the page: the table starts on the next.
            footer();
            device_.newPage();
            ++page_;
            y_ = area_.top();
        }
        const double tableTop = y_;
        // pageRows gets the count that fits below the title and the count of a full page; each
        // range it returns is one chunk of rows.
        const std::vector<print::RowRange> pages = print::pageRows(r_.rows, rowsIn(tableTop), rowsIn(area_.top()));
        for (size_t chunk = 0; chunk < pages.size(); ++chunk)
            for (size_t band = 0; band < table_.fit.bands.size(); ++band) {
                // Only the first table page shares its page with the title block; every other band
                // or chunk starts a fresh page.
                if (chunk > 0 || band > 0) {
                    device_.newPage();
                    ++page_;
                }
                // The pages across a chunk line up: its rows start where the first page's do.
                y_ = chunk == 0 ? tableTop : area_.top();
                table(table_.fit.bands[band], pages[chunk]);
                footer();
            }
        // Ending the painter finishes the last page.
        p_.end();
    }

private:
    std::string label(LabelId id) const { return r_.language == 0 ? kLabels[id].hu : kLabels[id].en; }

    void text(double x, const std::string& s, bool bold = false)
    {
        p_.setFont(bold ? bold_ : r_.font);
        // The baseline sits 0.8 of a line below y_, so y_ is the top of the line being written.
        p_.drawText(QPointF(x, y_ + lineHeight_ * 0.8), q(s));
    }
    void rightText(double xRight, const std::string& s)
    {
        p_.setFont(r_.font);
        // The text is measured in the same font it is drawn in, so that its right end falls
        // exactly at xRight.
        const double w = QFontMetricsF(r_.font, &device_).horizontalAdvance(q(s));
        p_.drawText(QPointF(xRight - w, y_ + lineHeight_ * 0.8), q(s));
    }

    Qt::Alignment alignment(size_t field) const
    {
        return r_.rightAligned(r_.fields[field]) ? Qt::AlignRight : Qt::AlignLeft;
    }

    // Reads every row of every visible field through r_.text to find each column's widest text,
    // then lets fitTable choose the scale, the column bands and the wrapped captions.
    void layoutColumns()
    {
        const QFontMetricsF metrics(r_.font, &device_);
        std::vector<double> widths;
        std::vector<QString> captions;
        for (size_t i = 0; i < r_.fields.size(); ++i) {
            if (!r_.visible[i])
                continue;
            double w = 0;
            for (int64_t row = 0; row < r_.rows; ++row)
                w = std::max(w, metrics.horizontalAdvance(q(r_.text(row, r_.fields[i]))));
            // Hidden fields leave gaps, so shown_ maps each layout column back to its index in
            // r_.fields.
            shown_.push_back(i);
            widths.push_back(w);
            captions.push_back(q(r_.caption(r_.fields[i])));
        }
        // RCorrect narrows (or, up to the right margin, widens) the width the columns span.
        const double share = std::max(1, r_.correctPercent) / 360.0;
        const double space = metrics.horizontalAdvance(QLatin1Char(' '));
        table_ = print::fitTable(captions, bold_, widths, space / 2, &device_,
                                 {.available = std::min(area_.width() * share, area_.width()),
                                  // Half a blank more than between words, so that a number
                                  // never reads as one with its neighbour.
                                  .gap = space * 1.5,
                                  .minScale = print::readableScale(r_.font.pointSizeF()),
                                  .repeated = 1,
                                  .stretch = true});
        // Rows and captions use the fitted scale, and rowHeight_ follows the scaled font, while
        // lineHeight_ stays with the unscaled font for the title block and footer.
        rowFont_ = print::scaledFont(r_.font, table_.fit.scale, &device_);
        captionFont_ = print::scaledFont(bold_, table_.fit.scale, &device_);
        rowHeight_ = QFontMetricsF(rowFont_, &device_).height() * 1.25;
    }

    QRectF cellRect(const print::PlacedColumn& c) const { return {left_ + c.left, y_, c.width, rowHeight_}; }

    // Draws one band's captions, then the rows from rows.first up to but not including rows.end,
    // starting at y_ and leaving y_ below the last row.
    void table(const print::ColumnBand& band, const print::RowRange& rows)
    {
        p_.setFont(captionFont_);
        const double top = y_;
        for (const print::PlacedColumn& c : band) {
            // A caption on fewer lines than the row sits on its lowest lines.
            const QStringList& lines = table_.captions[c.column];
            // With captionLines 3, a one-line caption starts two row heights down.
            y_ = top + static_cast<double>(table_.captionLines - lines.size()) * rowHeight_;
            for (const QString& line : lines) {
                print::drawCell(p_, cellRect(c), line, alignment(shown_[c.column]));
                y_ += rowHeight_;
            }
        }
        y_ = top + table_.captionLines * rowHeight_;
        // The rule spans the whole area width whatever the band's width; the quarter row after it
        // is the 0.25 that paint() counts in captionHeight.
        p_.drawLine(QPointF(left_, y_), QPointF(pageWidth_, y_));
        y_ += rowHeight_ * 0.25;
        p_.setFont(rowFont_);
        for (int64_t row = rows.first; row < rows.end; ++row) {
            for (const print::PlacedColumn& c : band) {
                const size_t field = shown_[c.column];
                print::drawCell(p_, cellRect(c), q(r_.text(row, r_.fields[field])), alignment(field));
            }
            y_ += rowHeight_;
        }
    }

    // A field's text from x, broken onto as many lines as its width needs; y_ stays where it
    // was. Returns the lines drawn.
    int field(double x, double width, const std::string& s, bool bold = false)
    {
        const QFont& font = bold ? bold_ : r_.font;
        const QStringList lines = print::wrappedLines(q(s), font, width, &device_);
        p_.setFont(font);
        for (qsizetype i = 0; i < lines.size(); ++i)
            p_.drawText(QPointF(x, y_ + lineHeight_ * (static_cast<double>(i) + 0.8)), lines[i]);
        return static_cast<int>(lines.size());
    }

    void titleBlock()
    {
        const ReportTotals t = reportTotals(r_.info, r_.vatPercent);
        const double gap = 2 * dpmm_;
        const double col1 = left_;
        // In millimetres from the left edge: labels at 0, values at 40, the second block's labels
        // at 75 and its values at 110.
        const double value1 = left_ + 40 * dpmm_;
        const double col2 = left_ + 75 * dpmm_;
        const double value2 = col2 + 35 * dpmm_;
        // The units box right of the subscription block, never over its amounts.
        const double unitsX = std::max(value2 + 30 * dpmm_, left_ + (pageWidth_ - left_) * 0.6);
        // Each field keeps to its column: a label to the space before its value, a value of the
        // left blocks to the space before the units box.
        const auto row = [&](LabelId id, const std::string& value) {
            // Label and value are wrapped side by side from the same y_, and the row advances by
            // whichever took more lines.
            const int lines = std::max(field(col1, value1 - col1 - gap, label(id), true),
                                       field(value1, unitsX - gap - value1, value));
            y_ += lines * lineHeight_;
        };

        // The operator's name gets the whole width in bold, followed by half a line of space.
        y_ += field(col1, pageWidth_ - col1, r_.operatorName, true) * lineHeight_ + lineHeight_ * 0.5;
        // The units box starts at this height, beside the File row.
        const double top = y_;
        row(File, r_.listText);
        row(Type, r_.typeName);
        y_ += lineHeight_ * 0.5;

        const double amounts = y_;
        const auto amountLine = [&](double x, double valueX, double valueRight, LabelId id, double amount) {
            const int lines = field(x, valueX - x - gap, label(id), true);
            // The amount stays on one line, right-aligned at valueRight; only the label can wrap.
            rightText(valueRight, CurrToStr(amount));
            y_ += lines * lineHeight_;
        };
        const double right1 = value1 + 25 * dpmm_;
        amountLine(col1, value1, right1, Net, t.net);
        amountLine(col1, value1, right1, Vat, t.vat);
        amountLine(col1, value1, right1, Rounding, t.rounding);
        // The sum rule goes above the gross line.
        p_.drawLine(QPointF(col1, y_), QPointF(right1, y_));
        amountLine(col1, value1, right1, Gross, t.gross);
        const double afterAmounts = y_;
        if (t.feeBlock) {
            const double right2 = value2 + 25 * dpmm_;
            // The subscription block starts level with the amounts.
            y_ = amounts;
            amountLine(col2, value2, right2, Fee, t.fee);
            amountLine(col2, value2, right2, Vat, t.feeVat);
            // This blank line takes the place of the left block's Rounding line, so both Gross
            // lines sit at the same height.
            y_ += lineHeight_;
            p_.drawLine(QPointF(col2, y_), QPointF(right2, y_));
            amountLine(col2, value2, right2, Gross, t.feeGross);
        }
        // Whichever block ends lower decides where the period rows start.
        y_ = std::max(y_, afterAmounts) + lineHeight_ * 0.5;
        row(Period, DateTimeToStr(r_.info.ki) + " - " + DateTimeToStr(r_.info.vi));
        row(Daily, TimeToStr(r_.info.nki) + " - " + TimeToStr(r_.info.nvi));
        row(Limit, CurrToStr(r_.info.re));
        const double end = y_;

        // The units in a box on the right, beside the blocks on the left and on below them as far
        // as there are units, each line whole (broken onto more lines where it is wider than the
        // box); a box longer than the page goes on at the top of the next one.
        y_ = top;
        y_ += field(unitsX, pageWidth_ - unitsX, label(Units), true) * lineHeight_;
        double boxTop = y_;
        const double pageEnd = area_.bottom() - 2 * lineHeight_;
        // Each line's rectangle keeps 1 mm from both sides of the box; its y is set per line by
        // translated().
        const QRectF line(unitsX + dpmm_, 0, pageWidth_ - unitsX - 2 * dpmm_, lineHeight_);
        for (const std::string& unit : r_.units)
            for (const QString& part : print::wrappedLines(q(unit), r_.font, line.width(), &device_)) {
                // A break comes only after at least one line is on the current page, so each page
                // gets a line and the loop always moves on; the part of the box drawn so far is
                // closed first.
                if (y_ + lineHeight_ > pageEnd && y_ > boxTop) {
                    p_.drawRect(QRectF(unitsX, boxTop, pageWidth_ - unitsX, y_ - boxTop));
                    footer();
                    device_.newPage();
                    ++page_;
                    y_ = boxTop = area_.top();
                }
                p_.setFont(r_.font);
                print::drawCell(p_, line.translated(0, y_), part, Qt::AlignLeft);
                y_ += lineHeight_;
            }
        const double boxEnd = y_;
        // When the box ran onto a later page, the left blocks ended on the first page, so end no
        // longer applies and the box closes at its own last line.
        const bool samePage = boxTop > area_.top() || r_.units.empty();
        const double bottom = samePage ? std::max(end, boxEnd) : boxEnd;
        p_.drawRect(QRectF(unitsX, boxTop, pageWidth_ - unitsX, bottom - boxTop));
        // The table begins one line below the lower of the box and the left blocks.
        y_ = bottom + lineHeight_;
    }

    void footer()
    {
        // The footer moves y_ to the foot of the page, so callers set y_ again before drawing
        // more.
        y_ = area_.bottom() - lineHeight_;
        text(left_, label(Page) + " " + std::to_string(page_));
        text(left_ + 30 * dpmm_, r_.listText);
    }

    QPagedPaintDevice& device_;
    const ListReport& r_;
    QPainter p_;
    QFont bold_;
    QFont rowFont_;
    QFont captionFont_;
    QRectF area_;
    double dpmm_ = 1;
    double pageWidth_ = 0;  // the right edge of the area
    double lineHeight_ = 10;
    double rowHeight_ = 10;
    double left_ = 0;
    double y_ = 0;
    int page_ = 1;
    std::vector<size_t> shown_;  // the fields of the shown columns, in the layout's order
    print::FittedTable table_;
};

}  // namespace

// For example, if net plus VAT is 1270.6, the gross is 1271 and the rounding 0.4; at a tie such as
// 1270.5, the even 1270 is kept and the rounding is -0.5.
ReportTotals reportTotals(const ListInfo& info, int vatPercent)
{
    ReportTotals t;
    t.net = roundHalfEven(info.ne, 3);
    t.fee = roundHalfEven(info.elof, 3);
    t.vat = PercentOf(vatPercent, t.net);
    t.gross = roundHalfEven(t.net + t.vat, 0);
    t.rounding = roundHalfEven(t.gross - (t.net + t.vat), 2);
    // The fee amounts are computed for every list, though only lists of type E or C show them.
    t.feeBlock = info.lt == "E" || info.lt == "C";
    t.feeVat = PercentOf(vatPercent, t.fee);
    t.feeGross = roundHalfEven(t.fee + t.feeVat, 0);
    return t;
}

QFont boldFont(const QFont& font)
{
    QFont bold = font;
    bold.setStyleName(QString());
    bold.setBold(true);
    return bold;
}

// Returns false without drawing when the painter could not begin; otherwise it paints every page
// and ends the painter.
bool paintListReport(QPagedPaintDevice& device, const ListReport& report)
{
    Painter painter(device, report);
    if (!painter.active())
        return false;
    painter.paint();
    return true;
}

}  // namespace klv::lists
