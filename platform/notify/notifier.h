#pragma once
// Messages and questions to the user, from any module and any host.
//
// A window is shown only when the host is a GUI program that installed its message windows
// (platform/gui/messagewindows.h), the call comes on its GUI thread and the program has not
// declared itself unattended. Everywhere else the text
// goes to standard error and to the program's log (platform/log/programlog.h) and the default
// answer comes back at once; an unattended program writes to its log only. A test installs a
// ScriptedNotifier (scriptednotifier.h) to record the messages and script the answers.
//
// Texts are UTF-8.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace klv {

enum class MsgType { Information, Warning, Error, Confirmation };

enum class MsgButton : unsigned {
    None = 0,
    Ok = 1u << 0,
    Cancel = 1u << 1,
    Yes = 1u << 2,
    No = 1u << 3,
    Abort = 1u << 4,
    Retry = 1u << 5,
    Ignore = 1u << 6,
};

// A set of buttons: MsgButton::Yes | MsgButton::No.
class MsgButtons {
public:
    constexpr MsgButtons() = default;
    constexpr MsgButtons(MsgButton button) : bits_(static_cast<unsigned>(button)) {}

    constexpr bool has(MsgButton button) const
    {
        return button != MsgButton::None && (bits_ & static_cast<unsigned>(button)) != 0;
    }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr unsigned bits() const { return bits_; }
    constexpr MsgButtons operator|(MsgButtons other) const { return fromBits(bits_ | other.bits_); }
    friend constexpr bool operator==(MsgButtons, MsgButtons) = default;

private:
    static constexpr MsgButtons fromBits(unsigned bits)
    {
        MsgButtons b;
        b.bits_ = bits;
        return b;
    }
    unsigned bits_ = 0;
};

constexpr MsgButtons operator|(MsgButton a, MsgButton b) { return MsgButtons(a) | MsgButtons(b); }

// "Ok", "Cancel", "Yes" ... ("None" for None).
std::string_view buttonName(MsgButton button);

// The answer given without asking: defaultButton when it is one of buttons, else the first of
// buttons in the order Ok, Yes, Abort, Retry, Ignore, No, Cancel; Ok for an empty set.
MsgButton effectiveDefault(MsgButtons buttons, MsgButton defaultButton);

// Shows text and returns the button chosen. A closed window answers as its escape button does
// (Cancel, else No, else the only button). An empty caption means the application's name.
MsgButton notify(std::string_view text, MsgType type = MsgType::Information, MsgButtons buttons = MsgButton::Ok,
                 MsgButton defaultButton = MsgButton::None, std::string_view caption = {});

void showMessage(std::string_view text, std::string_view caption = {});
void showWarning(std::string_view text, std::string_view caption = {});
void showError(std::string_view text, std::string_view caption = {});
// Runs work; an exception it throws reaches the user as an error message with its text.
void runShowingErrors(const std::function<void()>& work);
// work wrapped so, for a signal's connection.
std::function<void()> showingErrors(std::function<void()> work);

// A Yes/No question; true for Yes. defaultYes is the answer where nobody can be asked.
bool askYesNo(std::string_view text, bool defaultYes, std::string_view caption = {});

// Asks for one line of text; nullopt when the user cancels. Where nobody can be asked, the
// default value is logged and returned.
std::optional<std::string> askText(std::string_view caption, std::string_view prompt,
                                   std::string_view defaultValue = {});
// Like askText with the typed characters hidden. Where nobody can be asked: nullopt (only the
// prompt is logged).
std::optional<std::string> askPassword(std::string_view caption, std::string_view prompt);

// An unattended program (the tray batch program) never blocks on a window: while set, every
// message and question goes to the program's log only (standard error when no log is set) and
// gets its default answer, also on the GUI thread.
void setUnattended(bool on);
bool unattended();

// How many error messages (MsgType::Error) the program has reported so far, shown, logged or
// answered by a script: an unattended program tells by it whether its run met an error.
unsigned long long errorsReported();
// An error the program told of before and meets again (a wait that goes on from one run to the
// next): counted among errorsReported as an error of this run, neither shown nor logged again.
void noteRepeatedError();

// The windows that show messages and questions to a person. The notifier itself needs no
// widgets; a GUI program installs these at start (installMessageWindows of platform/gui/).
class MessageWindows {
public:
    virtual ~MessageWindows() = default;
    // True where a window may be shown now: a widget application and its GUI thread.
    virtual bool available() const = 0;
    // Shows the message and returns the button chosen (see notify).
    virtual MsgButton showMessage(std::string_view text, MsgType type, MsgButtons buttons, MsgButton defaultButton,
                                  std::string_view caption) = 0;
    // Asks for one line; nullopt when cancelled.
    virtual std::optional<std::string> askLine(std::string_view caption, std::string_view prompt,
                                               std::string_view defaultValue, bool password) = 0;
};

// Installs the message windows (nullptr removes them); they must outlive their use.
void setMessageWindows(MessageWindows* windows);

}  // namespace klv
