/*
 * Keeps a chain of installed scripts linked through previous_, with gTop the newest, and the
 * notifier's static hooks answer only through gTop. Two kinds of lock work together: gChainMutex
 * guards the chain and is held through a whole answer, and each instance's mutex_ guards its
 * queues and records. In answerMessage the look callback is copied under mutex_ and then run with
 * mutex_ released but gChainMutex still held.
 */
#include "platform/notify/scriptednotifier.h"

namespace klv {

namespace {
// Guards the installed chain; held while a script answers, so a script is never destroyed
// in the middle of an answer from another thread.
std::mutex gChainMutex;
// The newest installed script; while it is null both hooks return false and the notifier goes on
// to windows or the log.
ScriptedNotifier* gTop = nullptr;
}  // namespace

// Pushes this script onto the chain, so it answers until it is destroyed and previous_ takes over
// again.
ScriptedNotifier::ScriptedNotifier()
{
    std::lock_guard lock(gChainMutex);
    previous_ = gTop;
    gTop = this;
}

ScriptedNotifier::~ScriptedNotifier()
{
    std::lock_guard lock(gChainMutex);
    // Normally the newest goes first; unlink from the middle all the same.
    ScriptedNotifier** link = &gTop;
    // Walks the previous_ links to the one that points at this script; when none does, the chain
    // is left as it is.
    while (*link && *link != this)
        link = &(*link)->previous_;
    if (*link)
        *link = previous_;
}

void ScriptedNotifier::queueButton(MsgButton button)
{
    std::lock_guard lock(mutex_);
    buttons_.push_back(button);
}

void ScriptedNotifier::passToWindows(bool on)
{
    std::lock_guard lock(mutex_);
    passToWindows_ = on;
}

void ScriptedNotifier::queueText(std::optional<std::string> text)
{
    std::lock_guard lock(mutex_);
    textAnswers_.push_back(std::move(text));
}

void ScriptedNotifier::onMessage(std::function<void(std::string_view text)> look)
{
    std::lock_guard lock(mutex_);
    look_ = std::move(look);
}

std::vector<RecordedMessage> ScriptedNotifier::messages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::string> ScriptedNotifier::texts() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(messages_.size());
    for (const auto& m : messages_)
        out.push_back(m.text);
    return out;
}

std::vector<RecordedPrompt> ScriptedNotifier::prompts() const
{
    std::lock_guard lock(mutex_);
    return prompts_;
}

size_t ScriptedNotifier::pendingButtons() const
{
    std::lock_guard lock(mutex_);
    return buttons_.size();
}

size_t ScriptedNotifier::pendingTexts() const
{
    std::lock_guard lock(mutex_);
    return textAnswers_.size();
}

void ScriptedNotifier::clear()
{
    std::lock_guard lock(mutex_);
    buttons_.clear();
    textAnswers_.clear();
    messages_.clear();
    prompts_.clear();
}

bool ScriptedNotifier::answerMessage(std::string_view text, MsgType type, MsgButtons buttons, MsgButton defaultButton,
                                     std::string_view caption, MsgButton& answer)
{
    std::lock_guard chain(gChainMutex);
    ScriptedNotifier* self = gTop;
    if (!self)
        return false;
    // The callback runs without mutex_, so it can read this script's own records such as
    // messages() without locking the same mutex twice; a call to the notifier from it would wait
    // on gChainMutex, which this thread still holds.
    std::function<void(std::string_view)> look;
    {
        std::lock_guard lock(self->mutex_);
        look = self->look_;
    }
    if (look)
        look(text);
    std::lock_guard lock(self->mutex_);
    // Recording with answer None and returning false lets notify go on to the installed message
    // windows.
    if (self->passToWindows_) {
        self->messages_.push_back(
            RecordedMessage{std::string(text), type, std::string(caption), buttons, MsgButton::None});
        return false;
    }
    // With nothing queued the answer is the one given without asking, e.g. buttons Yes|No with
    // default None gives Yes.
    if (self->buttons_.empty()) {
        answer = effectiveDefault(buttons, defaultButton);
    } else {
        answer = self->buttons_.front();
        self->buttons_.pop_front();
    }
    self->messages_.push_back(RecordedMessage{std::string(text), type, std::string(caption), buttons, answer});
    return true;
}

bool ScriptedNotifier::answerPrompt(std::string_view caption, std::string_view prompt, std::string_view defaultValue,
                                    bool password, std::optional<std::string>& answer)
{
    std::lock_guard chain(gChainMutex);
    ScriptedNotifier* self = gTop;
    if (!self)
        return false;
    std::lock_guard lock(self->mutex_);
    // A queued answer is used for password prompts too; a queued nullopt answers as Cancel.
    if (!self->textAnswers_.empty()) {
        answer = std::move(self->textAnswers_.front());
        self->textAnswers_.pop_front();
    } else if (password) {
        answer.reset();  // nobody typed one
    } else {
        answer = std::string(defaultValue);
    }
    RecordedPrompt rec{std::string(caption), std::string(prompt), std::string(defaultValue), password, {}};
    // The answer is stored only for text prompts, so a typed password never stays in the records.
    if (!password)
        rec.answer = answer;
    self->prompts_.push_back(std::move(rec));
    return true;
}

}  // namespace klv
