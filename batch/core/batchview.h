#pragma once
// What the batch program's logic shows in its main window and tray icon. The main window
// implements it; tests record it. Every call comes on the program's one thread.

#include <string>

namespace klv::batch {

class BatchView {
public:
    virtual ~BatchView() = default;
    virtual void setStatus(const std::string& text) = 0;    // StatLabel
    virtual void setTrayHint(const std::string& text) = 0;  // tray tip
    virtual void setAppTitle(const std::string& text) = 0;  // application title
    virtual void showResult(const std::string& text) = 0;   // lblResult: import progress
    // Back to the idle look: normal colour, progress bar 0.
    virtual void resetLook() = 0;
    // The look of a job at work: the window turns red.
    virtual void setWorkingLook() = 0;
};

// A view that shows nothing, for a logic run without a window.
class NullBatchView : public BatchView {
public:
    void setStatus(const std::string&) override {}
    void setTrayHint(const std::string&) override {}
    void setAppTitle(const std::string&) override {}
    void showResult(const std::string&) override {}
    void resetLook() override {}
    void setWorkingLook() override {}
};

}  // namespace klv::batch
