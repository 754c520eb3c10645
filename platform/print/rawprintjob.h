#pragma once
// Character-mode printing: lines of text sent to a printer unchanged, as one raw job. The
// destination is a CUPS queue (the job goes in as "application/vnd.cups-raw", which the queue
// passes to the device as it stands) or a file, which takes the same bytes; the file is what a
// "print to file" choice and the tests use.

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

// A CUPS queue by name (empty: the default queue).
std::unique_ptr<RawPrintJob> cupsRawPrintJob(const std::string& queue);
// A file, replaced by each job; it appears under its name only when the job ended well.
std::unique_ptr<RawPrintJob> fileRawPrintJob(const std::string& path);

}  // namespace klv
