#include "main/core/lists/listreport.h"

#include "common/displaytext.h"
#include "common/money.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace klv::lists {

namespace {

constexpr double kUnitsPerMm = 3.6;

struct Label {
    const char* hu;
    const char* en;
};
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

class Painter {
public:
    Painter(QPagedPaintDevice& device, const ListReport& r) : device_(device), r_(r), p_(&device)
    {
        dpmm_ = device.logicalDpiX() / 25.4;
        const QRect area = p_.viewport();
        pageWidth_ = area.width();
        pageHeight_ = area.height();
        bold_ = boldFont(r.font);
        p_.setFont(r.font);
        lineHeight_ = QFontMetricsF(r.font, &device).height() * 1.25;
        left_ = r.leftMarginMm * dpmm_;
        bottom_ = pageHeight_ - 2 * lineHeight_;
    }
    bool active() const { return p_.isActive(); }

    void paint()
    {
        layoutColumns();
        titleBlock();
        captions();
        for (int64_t row = 0; row < r_.rows; ++row) {
            if (y_ + lineHeight_ > bottom_) {
                footer();
                device_.newPage();
                ++page_;
                y_ = 0;
                captions();
            }
            p_.setFont(r_.font);
            for (size_t i = 0; i < r_.fields.size(); ++i)
                if (r_.visible[i])
                    cell(i, r_.text(row, r_.fields[i]));
            y_ += lineHeight_;
        }
        footer();
        p_.end();
    }

private:
    std::string label(LabelId id) const { return r_.language == 0 ? kLabels[id].hu : kLabels[id].en; }

    void text(double x, const std::string& s, bool bold = false)
    {
        p_.setFont(bold ? bold_ : r_.font);
        p_.drawText(QPointF(x, y_ + lineHeight_ * 0.8), q(s));
    }
    void rightText(double xRight, const std::string& s)
    {
        p_.setFont(r_.font);
        const double w = QFontMetricsF(r_.font, &device_).horizontalAdvance(q(s));
        p_.drawText(QPointF(xRight - w, y_ + lineHeight_ * 0.8), q(s));
    }

    void layoutColumns()
    {
        const QFontMetricsF metrics(r_.font, &device_);
        const QFontMetricsF boldMetrics(bold_, &device_);
        std::vector<int> natural;
        for (size_t i = 0; i < r_.fields.size(); ++i) {
            double w = 0;
            if (r_.visible[i]) {
                w = boldMetrics.horizontalAdvance(q(r_.caption(r_.fields[i])));
                for (int64_t row = 0; row < r_.rows; ++row)
                    w = std::max(w, metrics.horizontalAdvance(q(r_.text(row, r_.fields[i]))));
            }
            natural.push_back(static_cast<int>(std::ceil(w / dpmm_ * kUnitsPerMm)));
        }
        const double pageMm = device_.pageLayout().fullRect(QPageLayout::Millimeter).width();
        columns_ = reportColumns(natural, r_.visible, pageMm, r_.leftMarginMm, r_.correctPercent);
    }

    double unitsToPx(int units) const { return units / kUnitsPerMm * dpmm_; }

    void cell(size_t i, const std::string& s)
    {
        const double x = left_ + unitsToPx(columns_[i].left);
        const double w = unitsToPx(columns_[i].width);
        p_.save();
        p_.setClipRect(QRectF(x, y_, w, lineHeight_));
        if (r_.rightAligned(r_.fields[i]))
            rightText(x + w, s);
        else
            text(x, s, p_.font().bold());
        p_.restore();
    }

    void captions()
    {
        p_.setFont(bold_);
        for (size_t i = 0; i < r_.fields.size(); ++i)
            if (r_.visible[i]) {
                const double x = left_ + unitsToPx(columns_[i].left);
                const double w = unitsToPx(columns_[i].width);
                p_.save();
                p_.setClipRect(QRectF(x, y_, w, lineHeight_));
                p_.drawText(QRectF(x, y_, w, lineHeight_),
                            (r_.rightAligned(r_.fields[i]) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                            q(r_.caption(r_.fields[i])));
                p_.restore();
            }
        y_ += lineHeight_;
        p_.drawLine(QPointF(left_, y_), QPointF(pageWidth_, y_));
        y_ += lineHeight_ * 0.25;
    }

    void titleBlock()
    {
        const ReportTotals t = reportTotals(r_.info, r_.vatPercent);
        const double col1 = left_;
        const double value1 = left_ + 40 * dpmm_;
        const double col2 = left_ + 75 * dpmm_;
        const double value2 = col2 + 35 * dpmm_;
        const double unitsX = std::max(left_ + 120 * dpmm_, pageWidth_ * 0.6);

        text(col1, r_.operatorName, true);
        y_ += lineHeight_ * 1.5;
        const double top = y_;
        text(col1, label(File), true);
        text(value1, r_.listText);
        y_ += lineHeight_;
        text(col1, label(Type), true);
        text(value1, r_.typeName);
        y_ += lineHeight_ * 1.5;

        const double amounts = y_;
        const auto amountLine = [&](double x, double valueRight, LabelId id, double amount) {
            text(x, label(id), true);
            rightText(valueRight, CurrToStr(amount));
            y_ += lineHeight_;
        };
        amountLine(col1, value1 + 25 * dpmm_, Net, t.net);
        amountLine(col1, value1 + 25 * dpmm_, Vat, t.vat);
        amountLine(col1, value1 + 25 * dpmm_, Rounding, t.rounding);
        p_.drawLine(QPointF(col1, y_), QPointF(value1 + 25 * dpmm_, y_));
        amountLine(col1, value1 + 25 * dpmm_, Gross, t.gross);
        const double afterAmounts = y_;
        if (t.feeBlock) {
            y_ = amounts;
            amountLine(col2, value2 + 25 * dpmm_, Fee, t.fee);
            amountLine(col2, value2 + 25 * dpmm_, Vat, t.feeVat);
            y_ += lineHeight_;
            p_.drawLine(QPointF(col2, y_), QPointF(value2 + 25 * dpmm_, y_));
            amountLine(col2, value2 + 25 * dpmm_, Gross, t.feeGross);
        }
        y_ = afterAmounts + lineHeight_ * 0.5;
        text(col1, label(Period), true);
        text(value1, DateTimeToStr(r_.info.ki) + " - " + DateTimeToStr(r_.info.vi));
        y_ += lineHeight_;
        text(col1, label(Daily), true);
        text(value1, TimeToStr(r_.info.nki) + " - " + TimeToStr(r_.info.nvi));
        y_ += lineHeight_;
        text(col1, label(Limit), true);
        text(value1, CurrToStr(r_.info.re));
        y_ += lineHeight_;
        const double end = y_;

        // The units in a box on the right.
        y_ = top;
        text(unitsX, label(Units), true);
        y_ += lineHeight_;
        const double boxTop = y_;
        const size_t maxLines = static_cast<size_t>(std::max(1.0, (end - boxTop) / lineHeight_));
        for (size_t i = 0; i < r_.units.size() && i < maxLines; ++i) {
            text(unitsX + dpmm_, r_.units[i]);
            y_ += lineHeight_;
        }
        p_.drawRect(QRectF(unitsX, boxTop, pageWidth_ - unitsX - dpmm_, end - boxTop));
        y_ = end + lineHeight_;
    }

    void footer()
    {
        const double saved = y_;
        y_ = pageHeight_ - lineHeight_ * 1.5;
        text(left_, label(Page) + " " + std::to_string(page_));
        text(left_ + 30 * dpmm_, r_.listText);
        y_ = saved;
    }

    QPagedPaintDevice& device_;
    const ListReport& r_;
    QPainter p_;
    QFont bold_;
    double dpmm_ = 1;
    double pageWidth_ = 0;
    double pageHeight_ = 0;
    double lineHeight_ = 10;
    double left_ = 0;
    double bottom_ = 0;
    double y_ = 0;
    int page_ = 1;
    std::vector<ReportColumn> columns_;
};

}  // namespace

ReportTotals reportTotals(const ListInfo& info, int vatPercent)
{
    ReportTotals t;
    t.net = roundHalfEven(info.ne, 3);
    t.fee = roundHalfEven(info.elof, 3);
    t.vat = PercentOf(vatPercent, t.net);
    t.gross = roundHalfEven(t.net + t.vat, 0);
    t.rounding = roundHalfEven(t.gross - (t.net + t.vat), 2);
    t.feeBlock = info.lt == "E" || info.lt == "C";
    t.feeVat = PercentOf(vatPercent, t.fee);
    t.feeGross = roundHalfEven(t.fee + t.feeVat, 0);
    return t;
}

std::vector<ReportColumn> reportColumns(const std::vector<int>& naturalWidths, const std::vector<bool>& visible,
                                        double pageWidthMm, int leftMarginMm, int correctPercent)
{
    long long sum = 0;
    for (size_t i = 0; i < naturalWidths.size(); ++i)
        if (visible[i])
            sum += naturalWidths[i];
    // The gaps between the columns come out of the width too, so that the last column ends
    // on the paper.
    const double gaps = 2.0 * static_cast<double>(naturalWidths.size() + 1);
    const double available = std::max(0.0, std::trunc((pageWidthMm - leftMarginMm) * correctPercent * 0.01) - gaps);
    std::vector<ReportColumn> columns(naturalWidths.size());
    int left = 2;
    for (size_t i = 0; i < naturalWidths.size(); ++i) {
        if (!visible[i]) {
            left += 2;
            continue;
        }
        columns[i].width =
            sum > 0 ? static_cast<int>(std::trunc(naturalWidths[i] * available / static_cast<double>(sum))) : 0;
        columns[i].left = left;
        left += columns[i].width + 2;
    }
    return columns;
}

QFont boldFont(const QFont& font)
{
    QFont bold = font;
    bold.setStyleName(QString());
    bold.setBold(true);
    return bold;
}

bool paintListReport(QPagedPaintDevice& device, const ListReport& report)
{
    Painter painter(device, report);
    if (!painter.active())
        return false;
    painter.paint();
    return true;
}

}  // namespace klv::lists
