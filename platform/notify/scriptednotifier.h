#pragma once
// For tests: while a ScriptedNotifier lives, every message and question of the notifier (from
// any thread) is recorded here and answered from its queues; nothing is shown, nothing goes to
// standard error or the log. An empty queue answers with the default. Instances nest: the
// newest answers, and the previous one takes over again when it is destroyed.

#include "platform/notify/notifier.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace klv {

struct RecordedMessage {
    std::string text;
    MsgType type = MsgType::Information;
    std::string caption;
    MsgButtons buttons;
    MsgButton answer = MsgButton::None;
};

struct RecordedPrompt {
    std::string caption;
    std::string prompt;
    std::string defaultValue;
    bool password = false;
    std::optional<std::string> answer;  // kept for text prompts only, never for passwords
};

class ScriptedNotifier {
public:
    ScriptedNotifier();
    ~ScriptedNotifier();
    ScriptedNotifier(const ScriptedNotifier&) = delete;
    ScriptedNotifier& operator=(const ScriptedNotifier&) = delete;

    // The next answers to messages, in order.
    void queueButton(MsgButton button);
    // While on, messages are recorded and then shown in the installed message windows, so that
    // a window test sees the boxes open (and the focus moves they bring) and answers them as a
    // person does; their answers are not recorded. Questions to the user stay scripted.
    void passToWindows(bool on);
    // The next answers to askText/askPassword, in order; nullopt answers as Cancel.
    void queueText(std::optional<std::string> text);

    // Runs as each message comes, before it is answered: there a test looks at what the program
    // holds while a person reads the message. It must not use the notifier itself.
    void onMessage(std::function<void(std::string_view text)> look);

    std::vector<RecordedMessage> messages() const;
    std::vector<std::string> texts() const;  // just the message texts
    std::vector<RecordedPrompt> prompts() const;
    // Answers still queued, not yet taken.
    size_t pendingButtons() const;
    size_t pendingTexts() const;
    void clear();

    // The notifier's hooks: when a script is installed, it records and answers the call and they
    // return true. An unscripted password prompt answers nullopt, an unscripted text prompt its
    // default value.
    static bool answerMessage(std::string_view text, MsgType type, MsgButtons buttons, MsgButton defaultButton,
                              std::string_view caption, MsgButton& answer);
    static bool answerPrompt(std::string_view caption, std::string_view prompt, std::string_view defaultValue,
                             bool password, std::optional<std::string>& answer);

private:
    mutable std::mutex mutex_;
    std::deque<MsgButton> buttons_;
    std::deque<std::optional<std::string>> textAnswers_;
    std::vector<RecordedMessage> messages_;
    std::vector<RecordedPrompt> prompts_;
    ScriptedNotifier* previous_ = nullptr;
    bool passToWindows_ = false;
    std::function<void(std::string_view)> look_;
};

}  // namespace klv
