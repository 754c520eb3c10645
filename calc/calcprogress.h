#pragma once
// What a pricing run shows and asks while it loops: the progress window when there is one,
// otherwise nothing is shown and the switches keep the values of the settings.

#include <cstdint>
#include <string>

namespace klv::calc {

class CalcProgress {
public:
    CalcProgress(bool monitor, bool killDup) : monitor_(monitor), killDup_(killDup) {}
    virtual ~CalcProgress() = default;

    // Captions of the pricing loop and the number of rows to price.
    virtual void startPricing(int64_t rowCount) { (void)rowCount; }
    // Position of the pricing loop, 0..100.
    virtual void setPricingPosition(int percent) { (void)percent; }
    // Estimated total and elapsed time, "hh:mm:ss".
    virtual void setTimes(const std::string& estimated, const std::string& elapsed)
    {
        (void)estimated;
        (void)elapsed;
    }
    // Lets the host's window (and a Cancel button) work between rows; does nothing where no
    // Qt application runs on this thread. Loops call it for every row; the events are taken
    // at most every few milliseconds, which keeps the window as lively and costs the loop little.
    virtual void processEvents();

    // The import of raw files before the pricing: captions for the call counts, the counts of
    // outgoing and incoming calls read, the reading position (PBarFelf, 0..maximum) and the
    // window caption (the file being read).
    virtual void startImport() {}
    virtual void setImportCounts(int64_t outgoing, int64_t incoming)
    {
        (void)outgoing;
        (void)incoming;
    }
    virtual void setImportPosition(int64_t position, int64_t maximum)
    {
        (void)position;
        (void)maximum;
    }
    virtual void setCaption(const std::string& caption) { (void)caption; }

    virtual bool monitorOn() const { return monitor_; }
    virtual bool killDupOn() const { return killDup_; }

    bool cancelRequested() const { return cancel_; }
    void requestCancel() { cancel_ = true; }
    void clearCancel() { cancel_ = false; }

private:
    bool monitor_;
    bool killDup_;
    bool cancel_ = false;
    int64_t eventsTakenMs_ = -1;  // when the events were last taken; -1: never
};

// True when processEvents would run the event loop: a Qt application runs on this thread.
bool eventLoopOnThisThread();

}  // namespace klv::calc
