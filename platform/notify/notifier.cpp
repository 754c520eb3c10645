#include "platform/notify/notifier.h"

#include "platform/log/programlog.h"
#include "platform/notify/scriptednotifier.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace klv {

namespace {

std::atomic<bool> gUnattended{false};

struct ButtonMap {
    MsgButton button;
    QMessageBox::StandardButton standard;
};
constexpr ButtonMap kButtons[] = {
    {MsgButton::Ok, QMessageBox::Ok},         {MsgButton::Cancel, QMessageBox::Cancel},
    {MsgButton::Yes, QMessageBox::Yes},       {MsgButton::No, QMessageBox::No},
    {MsgButton::Abort, QMessageBox::Abort},   {MsgButton::Retry, QMessageBox::Retry},
    {MsgButton::Ignore, QMessageBox::Ignore},
};

// A window may be shown: a widget application, its GUI thread, and a person expected.
bool canShowWindow()
{
    if (gUnattended.load())
        return false;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString windowCaption(std::string_view caption)
{
    return caption.empty() ? QGuiApplication::applicationDisplayName() : qs(caption);
}

QWidget* dialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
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

MsgButton showBox(std::string_view text, MsgType type, MsgButtons buttons, MsgButton defaultButton,
                  std::string_view caption)
{
    QMessageBox box(dialogParent());
    box.setWindowTitle(windowCaption(caption));
    box.setText(qs(text));
    switch (type) {
    case MsgType::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgType::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgType::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgType::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    if (buttons.empty())
        buttons = MsgButton::Ok;
    QMessageBox::StandardButtons standard;
    for (const auto& b : kButtons)
        if (buttons.has(b.button))
            standard |= b.standard;
    box.setStandardButtons(standard);
    const MsgButton def = effectiveDefault(buttons, defaultButton);
    for (const auto& b : kButtons)
        if (b.button == def)
            box.setDefaultButton(b.standard);

    const int result = box.exec();
    for (const auto& b : kButtons)
        if (result == b.standard)
            return b.button;
    // No standard button came back (the window was closed with no escape button to take):
    // the safe answer is the one that declines.
    if (buttons.has(MsgButton::Cancel))
        return MsgButton::Cancel;
    if (buttons.has(MsgButton::No))
        return MsgButton::No;
    return def;
}

std::optional<std::string> askLine(std::string_view caption, std::string_view prompt, std::string_view defaultValue,
                                   bool password)
{
    bool ok = false;
    const QString value =
        QInputDialog::getText(dialogParent(), windowCaption(caption), qs(prompt),
                              password ? QLineEdit::Password : QLineEdit::Normal, qs(defaultValue), &ok);
    if (!ok)
        return std::nullopt;
    return value.toStdString();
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
    MsgButton answer = MsgButton::None;
    if (ScriptedNotifier::answerMessage(text, type, buttons, defaultButton, caption, answer))
        return answer;
    if (canShowWindow())
        return showBox(text, type, buttons, defaultButton, caption);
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

bool askYesNo(std::string_view text, bool defaultYes, std::string_view caption)
{
    return notify(text, MsgType::Confirmation, MsgButton::Yes | MsgButton::No,
                  defaultYes ? MsgButton::Yes : MsgButton::No, caption)
        == MsgButton::Yes;
}

std::optional<std::string> askText(std::string_view caption, std::string_view prompt, std::string_view defaultValue)
{
    std::optional<std::string> answer;
    if (ScriptedNotifier::answerPrompt(caption, prompt, defaultValue, false, answer))
        return answer;
    if (canShowWindow())
        return askLine(caption, prompt, defaultValue, false);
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
    if (ScriptedNotifier::answerPrompt(caption, prompt, {}, true, answer))
        return answer;
    if (canShowWindow())
        return askLine(caption, prompt, {}, true);
    record("Input", caption, prompt);
    return std::nullopt;
}

void setUnattended(bool on) { gUnattended.store(on); }

bool unattended() { return gUnattended.load(); }

}  // namespace klv
