#pragma once
// Character-mode printing: lines of text sent to a printer unchanged, as one raw job. The
// destination is a CUPS queue (the job goes in as "application/vnd.cups-raw", which the queue
// hands to the device as it stands, whatever driver the queue has) or a file, which takes the
// same bytes and is what the tests print to. Only a queue whose output is a file has no device
// to hand the lines to: a PDF writer, or a queue that writes into a file.

#include <memory>
#include <string>
#include <string_view>

namespace klv {

class RawPrintJob {
public:
    virtual ~RawPrintJob() = default;

    // The printer's name as the user knows it (the queue's name, or the file's path).
    virtual std::string printerName() const = 0;
    // Whether the destination takes raw data at all (a queue that only takes documents does not).
    virtual bool supportsRaw() const = 0;

    // One job: begin, any number of writes, end. Each returns false on failure, with errorText.
    virtual bool begin(const std::string& title) = 0;
    virtual bool write(std::string_view bytes) = 0;
    virtual bool end() = 0;
    const std::string& errorText() const { return error_; }

protected:
    std::string error_;
};

// What CUPS tells of a queue, as far as raw jobs go.
struct QueueDriver {
    bool found = false;          // the queue exists
    bool takesRawFormat = true;  // false when its document formats leave out "application/vnd.cups-raw"
    std::string makeAndModel;    // "Local Raw Printer" for a queue without a driver
    std::string deviceUri;       // where the queue sends its output ("usb://...", "file:/...", "cups-pdf:/")
};
// Whether raw lines reach a device of the queue unchanged.
bool passesRawData(const QueueDriver& queue);
// The queue as CUPS describes it ("name" or "name/instance"; empty: the default queue).
QueueDriver cupsQueueDriver(const std::string& queue);

// A CUPS queue by name ("name" or "name/instance"; empty: the default queue).
std::unique_ptr<RawPrintJob> cupsRawPrintJob(const std::string& queue);
// A file, replaced by each job; it appears under its name only when the job ended well.
std::unique_ptr<RawPrintJob> fileRawPrintJob(const std::string& path);
// A destination that takes documents only (a PDF file), under the name the user chose it by.
std::unique_ptr<RawPrintJob> documentOnlyDestination(const std::string& name);

}  // namespace klv
