#pragma once
// The call ticket: one page printed for each priced call of an extension billed per call.

#include "common/datetime.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPaintDevice;

namespace klv::calc {

struct CallTicket {
    std::string operatorName, operatorAddr, operatorAddr2;  // user.db name, addr, addr2
    std::string extension, extensionName;
    Date date;
    int64_t start = 0;
    int64_t duration = 0;
    std::string called;
    double grossPrice = 0;
    std::string currency;
    DateTime printedAt;
};

// One text or the frame of the page, in device pixels.
struct TicketItem {
    enum class Font { Title, Regular12, Bold12, Regular10, Frame };
    Font font = Font::Regular10;
    std::string text;
    int x = 0, y = 0;    // text: top left; frame: top left
    int x2 = 0, y2 = 0;  // frame: bottom right
};

// Measures of the page: the size of "X" in the title font, the page size and text widths.
struct TicketMetrics {
    int w = 0, h = 0;  // "X" in Arial 12 bold underlined
    int pageWidth = 0, pageHeight = 0;
    int labelWidth = 0;  // "Hívás időpontja / Date & time of call:" in Arial 12
    std::function<int(const std::string&, TicketItem::Font)> textWidth;
};

std::vector<TicketItem> layoutCallTicket(const CallTicket& ticket, const TicketMetrics& m);

// Paints the ticket as one page on device (a printer, or a PDF file in tests). Needs a Qt GUI
// application for its fonts.
void paintCallTicket(QPaintDevice& device, const CallTicket& ticket);

class TicketPrinter {
public:
    virtual ~TicketPrinter() = default;
    virtual void print(const CallTicket& ticket) = 0;
};

// Prints on the default printer; with no printer (or no GUI application to print from) nothing.
std::unique_ptr<TicketPrinter> makeDefaultTicketPrinter();

}  // namespace klv::calc
