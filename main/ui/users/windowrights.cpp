/*
 * Asks the level's command rights whether a window may open and, when it may not, shows an error
 * joining a fixed phrase in the user's language with the caption of what was refused.
 */
#include "main/ui/users/windowrights.h"

#include "platform/notify/notifier.h"
#include "platform/words/wordtable.h"

#include <string>

namespace klv {

namespace {

const WordTable& rightsWords()
{
    static const WordTable table{
        {"@cNoRight", "A jogosultsági szintje ezt nem engedi meg: ", "Your access level does not allow this: ", ""},
    };
    return table;
}

}  // namespace

bool mayOpenWindow(const CommandRights& rights, std::string_view window, std::string_view caption, int languageIndex)
{
    // A granted window shows nothing to the user.
    if (rights.allowsWindow(window))
        return true;
    tellNoRight(caption, languageIndex);
    return false;
}

void tellNoRight(std::string_view caption, int languageIndex)
{
    showError(rightsWords().text("@cNoRight", languageIndex) + std::string(caption));
}

}  // namespace klv
