#pragma once
// When the batch program's window may close, and what its menu items show. The window hides in
// the tray instead of closing while "Exit" is disabled or a mail session runs.

namespace klv::batch {

class CloseRules {
public:
    // "Closable": each click flips it; both "Exit" items are enabled exactly when it is checked.
    void toggleClosable();
    bool closable() const { return closable_; }
    bool exitEnabled() const { return exitEnabled_; }
    // Close-after reached: "Exit" enabled whatever "Closable" says.
    void enableExit() { exitEnabled_ = true; }

    // A close of the window: true when it closes (and the program ends), false when it hides.
    bool mayClose(bool smtpConnected, bool smtpSending) const;

    enum class ExitAction { Close, AskFirst };
    // "Exit": close by the rules when no cycle runs; while one runs, ask first (OK ends the
    // program at once, without the rules).
    static ExitAction exitChosen(bool cycleBusy) { return cycleBusy ? ExitAction::AskFirst : ExitAction::Close; }

    // The tray menu's "Open" and "Exit" show while the window is hidden.
    void windowHidden() { trayItemsVisible_ = true; }
    void windowShown() { trayItemsVisible_ = false; }
    bool trayItemsVisible() const { return trayItemsVisible_; }

private:
    bool closable_ = false;
    bool exitEnabled_ = false;
    bool trayItemsVisible_ = false;
};

}  // namespace klv::batch
