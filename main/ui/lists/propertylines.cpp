/*
 * Item delegate for property lists. A row among the first kSplitLines that contains a colon is
 * drawn on one line: the text up to and including the colon at the left, and the rest
 * right-aligned. Every other row wraps within the list's visible width. paint and sizeHint share
 * splitLine and availableWidth, so the height a row asks for matches how it is drawn.
 */
#include "main/ui/lists/propertylines.h"

#include <QAbstractItemView>
#include <QListWidget>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace klv {

namespace {

constexpr int kSplitLines = 8;
constexpr int kMargin = 2;

// Row 9 with "Units: a, b" is past the first eight, so it wraps instead of splitting.
bool splitLine(const QModelIndex& index, const QString& line)
{
    return index.row() < kSplitLines && line.contains(':');
}

// The room the lines have: the visible width of the list, 0 when it is not known.
int availableWidth(const QStyleOptionViewItem& option)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Minus a margin on each side, matching the inset of the rectangle paint draws into.
    return view ? view->viewport()->width() - 2 * kMargin : 0;
}

QTextOption wrapping()
{
    QTextOption o(Qt::AlignLeft | Qt::AlignTop);
    // A condition without blanks wraps too.
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return o;
}

// Lays the text out at the given width and sums the line heights, rounding up. For example, two
// lines of 15.5 give 31.
int wrappedHeight(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    layout.setTextOption(wrapping());
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(height));
}

}  // namespace

void PropertyLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QString line = o.text;
    // The text is cleared so that the style draws only the background, selection and focus. The
    // text itself is drawn below.
    o.text.clear();
    o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
    painter->save();
    painter->setPen(
        o.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    QRect r = option.rect.adjusted(kMargin, 0, -kMargin, 0);
    // Narrows the rectangle to the viewport when the item is wider, so right-aligned values stay
    // in view.
    if (const int width = availableWidth(option); width > 0 && r.width() > width)
        r.setWidth(width);
    if (splitLine(index, line)) {
        // Splits at the first colon: "Size: 3:4" draws "Size:" at the left and " 3:4" at the
        // right.
        const int colon = static_cast<int>(line.indexOf(':'));
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, line.left(colon + 1));
        painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter, line.mid(colon + 1));
    } else {
        painter->drawText(QRectF(r), line, wrapping());
    }
    painter->restore();
}

QSize PropertyLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int width = availableWidth(option);
    if (width <= 0)
        return size;
    const QString line = index.data().toString();
    if (!splitLine(index, line))
        size.setHeight(std::max(size.height(), wrappedHeight(line, option.font, width) + 2));
    size.setWidth(std::min(size.width(), width));
    return size;
}

void showAsPropertyLines(QListWidget* list)
{
    list->setItemDelegate(new PropertyLineDelegate(list));
    // With no horizontal scrolling and the Adjust mode, the view lays its items out again when
    // resized, so sizeHint runs again against the new width.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setResizeMode(QListView::Adjust);
}

}  // namespace klv
