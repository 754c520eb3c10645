#include "platform/print/rawprintjob.h"

#include "platform/fs/atomicfile.h"

#include <cups/cups.h>

namespace klv {

namespace {

class FileRawPrintJob final : public RawPrintJob {
public:
    explicit FileRawPrintJob(std::string path) : path_(std::move(path)) {}

    std::string printerName() const override { return path_; }
    bool supportsRaw() const override { return true; }

    bool begin(const std::string&) override
    {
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

class CupsRawPrintJob final : public RawPrintJob {
public:
    explicit CupsRawPrintJob(const std::string& queue)
    {
        destCount_ = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_);
        dest_ = cupsGetDest(queue.empty() ? nullptr : queue.c_str(), nullptr, count(), dests_);
        name_ = dest_ ? dest_->name : queue;
    }
    ~CupsRawPrintJob() override
    {
        if (jobId_ > 0)
            cupsCancelJob2(CUPS_HTTP_DEFAULT, name_.c_str(), jobId_, 0);
        cupsFreeDests(count(), dests_);
    }
    CupsRawPrintJob(const CupsRawPrintJob&) = delete;
    CupsRawPrintJob& operator=(const CupsRawPrintJob&) = delete;

    std::string printerName() const override { return name_; }

    bool supportsRaw() const override
    {
        if (!dest_)
            return false;
        cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest_);
        if (!info)
            return false;
        const bool raw =
            cupsCheckDestSupported(CUPS_HTTP_DEFAULT, dest_, info, "document-format", CUPS_FORMAT_RAW) != 0;
        cupsFreeDestInfo(info);
        return raw;
    }

    bool begin(const std::string& title) override
    {
        if (!dest_) {
            error_ = "no such printer: " + name_;
            return false;
        }
        jobId_ = cupsCreateJob(CUPS_HTTP_DEFAULT, name_.c_str(), title.c_str(), 0, nullptr);
        if (jobId_ <= 0)
            return fail();
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, name_.c_str(), jobId_, title.c_str(), CUPS_FORMAT_RAW, 1)
            != HTTP_STATUS_CONTINUE)
            return fail();
        return true;
    }

    bool write(std::string_view bytes) override
    {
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
        if (status > IPP_STATUS_OK_CONFLICTING)
            return fail();
        jobId_ = 0;
        return true;
    }

private:
    int count() const { return destCount_ < 0 ? 0 : destCount_; }
    bool fail()
    {
        error_ = cupsLastErrorString() ? cupsLastErrorString() : "print job failed";
        return false;
    }

    cups_dest_t* dests_ = nullptr;
    int destCount_ = -1;
    cups_dest_t* dest_ = nullptr;
    std::string name_;
    int jobId_ = 0;
};

}  // namespace

std::unique_ptr<RawPrintJob> cupsRawPrintJob(const std::string& queue)
{
    return std::make_unique<CupsRawPrintJob>(queue);
}

std::unique_ptr<RawPrintJob> fileRawPrintJob(const std::string& path)
{
    return std::make_unique<FileRawPrintJob>(path);
}

}  // namespace klv
