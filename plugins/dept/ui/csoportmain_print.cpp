// TfrmCsoportMain: printing the unit list as plain text lines.
#include "plugins/dept/ui/csoportmain.h"

#include "platform/gui/busycursor.h"
#include "plugins/dept/core/unitprint.h"
#include "plugins/dept/ui/unitlistmodel.h"
#include "plugins/dept/ui/unitlistview.h"

#include "platform/notify/notifier.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace klv::dept {

// Printing the selection is offered only while the list has the focus. The PrintSetup hook, when
// set, replaces the system print dialog.
void TfrmCsoportMain::mnuPrintClick()
{
    QPrinter printer;
    printer.setDocName(QString::fromStdString(word("@cPrinterTitle1")));
    const bool offered = listFocus_;
    bool selectionOnly = false;
    if (PrintSetup) {
        if (!PrintSetup(printer, offered, selectionOnly))
            return;
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, offered);
        if (dialog.exec() != QDialog::Accepted)
            return;
        selectionOnly = dialog.printRange() == QAbstractPrintDialog::Selection;
    }
    // A selection-only answer from the hook or the dialog is dropped unless it was offered.
    selectionOnly = selectionOnly && offered;

    BusyCursor busy;
    std::vector<int> rows;
    // Without a selection, every model row is printed, from 0 to rowCount-1.
    if (selectionOnly)
        rows = listView_->selectedRows();
    else
        for (int i = 0; i < model_->rowCount(); ++i)
            rows.push_back(i);
    std::vector<std::vector<std::string>> cells;
    for (int r : rows) {
        const UnitRow* row = model_->row(r);
        // Each printed line starts with the unit's key, followed by its detail cells for the shown
        // kind.
        std::vector<std::string> line{row->key};
        for (const std::string& c : detailCells(*row, s_.unitKind, words_))
            line.push_back(c);
        cells.push_back(std::move(line));
    }

    QPainter painter;
    if (!painter.begin(&printer)) {
        // When painting cannot start, the printer's output file name is shown as the error.
        showError(printer.outputFileName().toStdString());
        return;
    }
    QFont plain("Monospace", 10);
    plain.setStyleHint(QFont::TypeWriter);
    QFont bold = plain;
    bold.setBold(true);
    const QRect page = painter.viewport();
    // The line width in characters is the viewport width divided by the bold 'X' advance, minus 5,
    // and never less than 10. For example, a width of 4800 with a 60-wide X gives 80 - 5 = 75.
    // Using std::max(1, …) keeps a zero advance from dividing by zero.
    const int pageChars =
        std::max(10, page.width() / std::max(1, QFontMetrics(bold, &printer).horizontalAdvance('X')) - 5);
    const PrintLines lines = unitPrintLines(captionsOf(s_.unitKind), cells, pageChars);
    // The plain font's line spacing is used for bold lines too.
    const int lineHeight = QFontMetrics(plain, &printer).lineSpacing();
    int y = 0;
    // Text is drawn with its baseline at y plus the font's ascent. A line that would pass the
    // page's bottom starts a new page that opens with a blank line and the bold captions.
    const auto put = [&](const std::string& text, const QFont& font) {
        if (y + lineHeight > page.height()) {
            printer.newPage();
            y = 0;
            y += lineHeight;  // a blank line and the captions start every page
            painter.setFont(bold);
            painter.drawText(0, y + QFontMetrics(bold, &printer).ascent(), QString::fromStdString(lines.captions));
            y += lineHeight;
        }
        painter.setFont(font);
        painter.drawText(0, y + QFontMetrics(font, &printer).ascent(), QString::fromStdString(text));
        y += lineHeight;
    };
    // The first page opens with a blank line, the indented title and the captions; the rows
    // follow.
    put("", plain);
    put("    " + word("@cPrinterTitle1"), plain);
    put(lines.captions, bold);
    for (const std::string& row : lines.rows)
        put(row, plain);
    painter.end();
}

}  // namespace klv::dept
