/*
 * Texts for the saved lists' failures, kept per key in three languages; listText picks one by key
 * and fills its numbered markers from the caller's arguments.
 */
#include "main/core/lists/listwords.h"

#include "platform/words/wordtable.h"

#include <QString>

namespace klv::lists {

namespace {

const WordTable& listWords()
{
    // Built once, on first use, and shared by every later call; each entry is a key followed by
    // its text in three languages, each with the same %1, %2 markers.
    static const WordTable table{
        {"@cListBeingSaved", "Egy másik program most ment „%1” nevű listát (%2)",
         "Another program is saving a list named \"%1\" now (%2)",
         "Un alt program salvează acum o listă numită „%1” (%2)"},
        {"@cNoListName", "Nem listanév: „%1” (%2)", "Not a list's name: \"%1\" (%2)",
         "Nu este numele unei liste: „%1” (%2)"},
        {"@cListsBeingMoved",
         "Egy másik program helyezi át a korábbi változat mentett listáit (%1), és %2 másodperce nem haladt; "
         "a listák a következő megnyitáskor kerülnek sorra",
         "Another program is moving the saved lists of an earlier version (%1) and made no progress for %2 "
         "seconds; the lists are moved at the next open",
         "Un alt program mută listele salvate ale unei versiuni anterioare (%1) și nu a progresat de %2 secunde; "
         "listele se mută la următoarea deschidere"},
        {"@cMoveStopped",
         "A korábbi változat mentett listáinak áthelyezése megállt a(z) „%1” listánál: %2. A többi lista a "
         "régi helyén maradt, a következő megnyitáskor kerül sorra.",
         "The move of an earlier version's saved lists stopped at the list \"%1\": %2. The other lists stay "
         "where they were until the next open.",
         "Mutarea listelor salvate ale unei versiuni anterioare s-a oprit la lista „%1”: %2. Celelalte liste "
         "rămân pe loc până la următoarea deschidere."},
    };
    return table;
}

}  // namespace

std::string listText(std::string_view key, std::initializer_list<std::string_view> args)
{
    QString text = listWords().qtext(key);
    // Each QString::arg call fills the lowest-numbered marker still left, so args fill %1, %2 in
    // order: "@cNoListName" with {"a", "b"} gives, in English, "Not a list's name: "a" (b)".
    for (std::string_view arg : args)
        text = text.arg(QString::fromUtf8(arg.data(), static_cast<qsizetype>(arg.size())));
    // Back to UTF-8 for the std::string callers.
    return text.toStdString();
}

}  // namespace klv::lists
