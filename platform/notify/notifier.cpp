#include "platform/notify/notifier.h"

#include "platform/log/programlog.h"
#include "platform/notify/scriptednotifier.h"
#include "platform/store/database.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace klv {

namespace {

std::atomic<bool> gUnattended{false};
std::atomic<unsigned long long> gErrors{0};

std::atomic<MessageWindows*> gWindows{nullptr};

// A window may be shown: message windows installed, their application's GUI thread, and a
// person expected.
MessageWindows* windowsToShow()
{
    if (gUnattended.load())
        return nullptr;
    MessageWindows* windows = gWindows.load();
    return windows && windows->available() ? windows : nullptr;
}

std::string_view typeLabel(MsgType type)
{
    switch (type) {
    case MsgType::Information:
        return "Information";
    case MsgType::Warning:
        return "Warning";
    case MsgType::Error:
        return "Error";
    case MsgType::Confirmation:
        return "Question";
    }
    return "Message";
}

void toStderr(std::string_view label, std::string_view caption, std::string_view text)
{
    std::string out(label);
    out += ": ";
    if (!caption.empty()) {
        out += caption;
        out += ": ";
    }
    out += text;
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

// Where no window may be shown: an unattended program keeps to its log; any other host also
// writes to standard error. A message never vanishes: without a log it goes to standard error.
void record(std::string_view label, std::string_view caption, std::string_view text)
{
    const bool logged = writeProgramLog(text);
    if (!gUnattended.load() || !logged)
        toStderr(label, caption, text);
}

// A question waits for the person; while it waits, a write transaction this process holds would
// keep every other program's writes to its store waiting too. Under test that is a fault of the
// program, told where it happens.
void requireNothingHeld(std::string_view text)
{
    static const bool underTest = std::getenv("KLV_TEST_MODE") != nullptr;
    if (!underTest || gUnattended.load() || !writeTransactionHeld())
        return;
    toStderr("Fault", "a message waits inside a write transaction", text);
    std::abort();
}

}  // namespace

std::string_view buttonName(MsgButton button)
{
    switch (button) {
    case MsgButton::None:
        return "None";
    case MsgButton::Ok:
        return "Ok";
    case MsgButton::Cancel:
        return "Cancel";
    case MsgButton::Yes:
        return "Yes";
    case MsgButton::No:
        return "No";
    case MsgButton::Abort:
        return "Abort";
    case MsgButton::Retry:
        return "Retry";
    case MsgButton::Ignore:
        return "Ignore";
    }
    return "None";
}

MsgButton effectiveDefault(MsgButtons buttons, MsgButton defaultButton)
{
    if (buttons.has(defaultButton))
        return defaultButton;
    for (MsgButton b : {MsgButton::Ok, MsgButton::Yes, MsgButton::Abort, MsgButton::Retry, MsgButton::Ignore,
                        MsgButton::No, MsgButton::Cancel})
        if (buttons.has(b))
            return b;
    return MsgButton::Ok;
}

MsgButton notify(std::string_view text, MsgType type, MsgButtons buttons, MsgButton defaultButton,
                 std::string_view caption)
{
    if (type == MsgType::Error)
        ++gErrors;
    // A question in any host; a message where a window shows it (the modal watch of the message
    // windows sees those).
    if (buttons != MsgButtons(MsgButton::Ok))
        requireNothingHeld(text);
    MsgButton answer = MsgButton::None;
    if (ScriptedNotifier::answerMessage(text, type, buttons, defaultButton, caption, answer))
        return answer;
    if (MessageWindows* windows = windowsToShow())
        return windows->showMessage(text, type, buttons, defaultButton, caption);
    record(typeLabel(type), caption, text);
    return effectiveDefault(buttons, defaultButton);
}

void showMessage(std::string_view text, std::string_view caption)
{
    notify(text, MsgType::Information, MsgButton::Ok, MsgButton::Ok, caption);
}

void showWarning(std::string_view text, std::string_view caption)
{
    notify(text, MsgType::Warning, MsgButton::Ok, MsgButton::Ok, caption);
}

void showError(std::string_view text, std::string_view caption)
{
    notify(text, MsgType::Error, MsgButton::Ok, MsgButton::Ok, caption);
}

void runShowingErrors(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

std::function<void()> showingErrors(std::function<void()> work)
{
    return [work = std::move(work)] { runShowingErrors(work); };
}

bool askYesNo(std::string_view text, bool defaultYes, std::string_view caption)
{
    return notify(text, MsgType::Confirmation, MsgButton::Yes | MsgButton::No,
                  defaultYes ? MsgButton::Yes : MsgButton::No, caption)
        == MsgButton::Yes;
}

std::optional<std::string> askText(std::string_view caption, std::string_view prompt, std::string_view defaultValue)
{
    std::optional<std::string> answer;
    requireNothingHeld(prompt);
    if (ScriptedNotifier::answerPrompt(caption, prompt, defaultValue, false, answer))
        return answer;
    if (MessageWindows* windows = windowsToShow())
        return windows->askLine(caption, prompt, defaultValue, false);
    std::string line(prompt);
    line += " [";
    line += defaultValue;
    line += "]";
    record("Input", caption, line);
    return std::string(defaultValue);
}

std::optional<std::string> askPassword(std::string_view caption, std::string_view prompt)
{
    std::optional<std::string> answer;
    requireNothingHeld(prompt);
    if (ScriptedNotifier::answerPrompt(caption, prompt, {}, true, answer))
        return answer;
    if (MessageWindows* windows = windowsToShow())
        return windows->askLine(caption, prompt, {}, true);
    record("Input", caption, prompt);
    return std::nullopt;
}

void setUnattended(bool on) { gUnattended.store(on); }

bool unattended() { return gUnattended.load(); }

unsigned long long errorsReported() { return gErrors.load(); }

void noteRepeatedError() { ++gErrors; }

void setMessageWindows(MessageWindows* windows) { gWindows.store(windows); }

}  // namespace klv
