/*
 * Implements the three kinds of raw job behind RawPrintJob, plus the query of a CUPS queue.
 * FileRawPrintJob streams bytes into an AtomicFile and commits it in end; DocumentOnlyDestination
 * fails every step with one error; CupsRawPrintJob creates a CUPS job in begin, sends each write
 * as request data and finishes the document in end. CupsDests owns the list of destinations CUPS
 * returns, and the chosen cups_dest_t points into that list, so the list lives as long as the job.
 * The calls must come as begin, any writes, then end, and a CUPS job created but never finished is
 * cancelled on destruction.
 */
#include "platform/print/rawprintjob.h"

#include "platform/fs/atomicfile.h"
#include "platform/text/ascii.h"

#include <cups/cups.h>

#include <algorithm>
#include <utility>

namespace klv {

namespace {

class FileRawPrintJob final : public RawPrintJob {
public:
    explicit FileRawPrintJob(std::string path) : path_(std::move(path)) {}

    std::string printerName() const override { return path_; }
    bool supportsRaw() const override { return true; }

    bool begin(const std::string&) override
    {
        // Each begin opens a new AtomicFile, so every job replaces the file. When opening fails,
        // the error is kept and file_ is left empty, which makes write and end return false.
        file_ = std::make_unique<AtomicFile>(path_);
        if (!file_->isOpen()) {
            error_ = file_->error();
            file_.reset();
            return false;
        }
        return true;
    }

    bool write(std::string_view bytes) override
    {
        // With no file (begin failed, or end already ran), the write fails and errorText keeps its
        // earlier text.
        if (!file_)
            return false;
        if (!file_->write(bytes)) {
            error_ = file_->error();
            return false;
        }
        return true;
    }

    bool end() override
    {
        if (!file_)
            return false;
        // The file is released before the result is checked, so after end the job is back to not
        // begun whether or not the commit worked.
        const FsResult done = file_->commit();
        file_.reset();
        if (!done) {
            error_ = done.error;
            return false;
        }
        return true;
    }

private:
    std::string path_;
    std::unique_ptr<AtomicFile> file_;
};

// supportsRaw is false, and every step fails with the same text, so a caller that never asks
// supportsRaw still gets a reason.
class DocumentOnlyDestination final : public RawPrintJob {
public:
    explicit DocumentOnlyDestination(std::string name) : name_(std::move(name)) {}

    std::string printerName() const override { return name_; }
    bool supportsRaw() const override { return false; }
    bool begin(const std::string&) override { return refuse(); }
    bool write(std::string_view) override { return refuse(); }
    bool end() override { return refuse(); }

private:
    bool refuse()
    {
        error_ = name_ + ": documents only";
        return false;
    }
    std::string name_;
};

// "name/instance" as CUPS takes it.
std::pair<std::string, std::string> queueAndInstance(const std::string& queue)
{
    // Only the first slash splits: "office/a/b" gives queue "office" and instance "a/b", and text
    // without a slash gives an empty instance.
    const size_t slash = queue.find('/');
    if (slash == std::string::npos)
        return {queue, {}};
    return {queue.substr(0, slash), queue.substr(slash + 1)};
}

class CupsDests {
public:
    explicit CupsDests(const std::string& queue)
    {
        // A negative count from CUPS is kept as zero for both the look-up and cupsFreeDests. An
        // empty name or instance is passed as null, which makes cupsGetDest pick the default
        // destination, or no instance.
        count_ = std::max(0, cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_));
        const auto [name, instance] = queueAndInstance(queue);
        dest_ = cupsGetDest(name.empty() ? nullptr : name.c_str(), instance.empty() ? nullptr : instance.c_str(),
                            count_, dests_);
    }
    // dests_ owns every destination, dest_ included, so dest_ is valid only while this object
    // lives; copying is deleted to keep a single owner.
    ~CupsDests() { cupsFreeDests(count_, dests_); }
    CupsDests(const CupsDests&) = delete;
    CupsDests& operator=(const CupsDests&) = delete;

    cups_dest_t* dest() const { return dest_; }

    QueueDriver driver() const
    {
        // For a queue that is not found, found stays false and takesRawFormat keeps its default of
        // true; passesRawData checks found first.
        QueueDriver d;
        if (!dest_)
            return d;
        d.found = true;
        if (const char* model = cupsGetOption("printer-make-and-model", dest_->num_options, dest_->options))
            d.makeAndModel = model;
        if (const char* uri = cupsGetOption("device-uri", dest_->num_options, dest_->options))
            d.deviceUri = uri;
        // If CUPS gives no destination info, takesRawFormat stays true, so a queue is refused here
        // only when it answers and does not support the raw format.
        if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest_)) {
            d.takesRawFormat =
                cupsCheckDestSupported(CUPS_HTTP_DEFAULT, dest_, info, "document-format", CUPS_FORMAT_RAW) != 0;
            cupsFreeDestInfo(info);
        }
        return d;
    }

private:
    cups_dest_t* dests_ = nullptr;
    int count_ = 0;
    cups_dest_t* dest_ = nullptr;
};

class CupsRawPrintJob final : public RawPrintJob {
public:
    explicit CupsRawPrintJob(const std::string& queue) : dests_(queue)
    {
        // name_ is the queue CUPS resolved (for an empty name, the default queue), or the name as
        // typed when no queue matched. display_ adds the instance, as in "office/draft", and falls
        // back to the text given.
        name_ = dests_.dest() ? dests_.dest()->name : queueAndInstance(queue).first;
        if (dests_.dest() && dests_.dest()->instance)
            display_ = name_ + "/" + dests_.dest()->instance;
        else
            display_ = dests_.dest() ? name_ : queue;
    }
    ~CupsRawPrintJob() override
    {
        // A job created but never finished successfully is cancelled, so CUPS does not keep
        // waiting for its data.
        if (jobId_ > 0)
            cupsCancelJob2(CUPS_HTTP_DEFAULT, name_.c_str(), jobId_, 0);
    }
    CupsRawPrintJob(const CupsRawPrintJob&) = delete;
    CupsRawPrintJob& operator=(const CupsRawPrintJob&) = delete;

    std::string printerName() const override { return display_; }

    // Asks CUPS again on every call, through driver().
    bool supportsRaw() const override { return passesRawData(dests_.driver()); }

    bool begin(const std::string& title) override
    {
        if (!dests_.dest()) {
            error_ = "no such printer: " + display_;
            return false;
        }
        // The raw option as "lp -o raw" gives it, beside the raw document format: the lines skip
        // the queue's filters and reach its device unchanged.
        cups_option_t* options = nullptr;
        // The option list starts empty (count 0, null pointer), and cupsAddOption returns the new
        // count. The list is freed as soon as the job has been created.
        const int optionCount = cupsAddOption("raw", "true", 0, &options);
        jobId_ = cupsCreateJob(CUPS_HTTP_DEFAULT, name_.c_str(), title.c_str(), optionCount, options);
        cupsFreeOptions(optionCount, options);
        // A job id of zero or less means CUPS refused the job.
        if (jobId_ <= 0)
            return fail();
        // The final 1 marks this as the job's last document. CUPS answers HTTP_STATUS_CONTINUE
        // when it is ready for data; if it does not, jobId_ stays set and the destructor cancels
        // the job.
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, name_.c_str(), jobId_, title.c_str(), CUPS_FORMAT_RAW, 1)
            != HTTP_STATUS_CONTINUE)
            return fail();
        return true;
    }

    bool write(std::string_view bytes) override
    {
        // Before a successful begin, or after a successful end, jobId_ is not positive and nothing
        // is sent.
        if (jobId_ <= 0)
            return false;
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
            return fail();
        return true;
    }

    bool end() override
    {
        if (jobId_ <= 0)
            return false;
        const ipp_status_t status = cupsFinishDocument(CUPS_HTTP_DEFAULT, name_.c_str());
        // Statuses up to IPP_STATUS_OK_CONFLICTING are the successful ones, so a job whose options
        // were ignored or substituted still counts. jobId_ is cleared only on success, which keeps
        // the destructor from cancelling a finished job.
        if (status > IPP_STATUS_OK_CONFLICTING)
            return fail();
        jobId_ = 0;
        return true;
    }

private:
    bool fail()
    {
        // When CUPS has no error text, a generic one is used.
        error_ = cupsLastErrorString() ? cupsLastErrorString() : "print job failed";
        return false;
    }

    CupsDests dests_;
    std::string name_;     // the queue
    std::string display_;  // the queue and its instance
    int jobId_ = 0;
};

}  // namespace

bool passesRawData(const QueueDriver& queue)
{
    // Refuses a queue that is missing or does not support the raw format before looking at its
    // device.
    if (!queue.found || !queue.takesRawFormat)
        return false;
    // A raw job skips the queue's driver, so any device takes the lines as they are; a PDF writer
    // or a file has no device to take them.
    const std::string scheme = asciiLowered(queue.deviceUri.substr(0, queue.deviceUri.find(':')));
    if (scheme == "file" || scheme == "cups-pdf")
        return false;
    // The model is checked by substring as well, so a PDF queue behind some other scheme is still
    // refused; for example "Generic CUPS-PDF Printer" matches "cups-pdf".
    const std::string model = asciiLowered(queue.makeAndModel);
    return model.find("cups-pdf") == std::string::npos && model.find("pdf printer") == std::string::npos;
}

// Each call builds and frees its own CupsDests, asking CUPS afresh.
QueueDriver cupsQueueDriver(const std::string& queue) { return CupsDests(queue).driver(); }

std::unique_ptr<RawPrintJob> cupsRawPrintJob(const std::string& queue)
{
    return std::make_unique<CupsRawPrintJob>(queue);
}

std::unique_ptr<RawPrintJob> fileRawPrintJob(const std::string& path)
{
    return std::make_unique<FileRawPrintJob>(path);
}

std::unique_ptr<RawPrintJob> documentOnlyDestination(const std::string& name)
{
    return std::make_unique<DocumentOnlyDestination>(name);
}

}  // namespace klv
