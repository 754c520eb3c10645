/*
 * Holds the built-in refusal texts and ties them to word tables and import rules. refusalWordRows
 * builds its list once, on the first call, and hands out the same static vector each time.
 * withRefusalWords starts a table from that list and adds a window's own rows after it.
 * inWindowWords wraps an import rule so that a Refused comes back as text, not as an exception.
 */
#include "platform/rules/refusalwords.h"

#include "platform/rules/refused.h"

namespace klv {

const std::vector<WordRow>& refusalWordRows()
{
    // Each row gives a key and its Hungarian and English words. Texts that end in ": " are read on
    // into the detail: "@cTooLong" with detail "20: abc" shows "...at most this many characters:
    // 20: abc".
    static const std::vector<WordRow> rows{
        {"@cNameEmpty", "Üres név !", "Empty name !", ""},
        {"@cNameExists", "Ez a név már szerepel", "This name is listed already", ""},
        {"@cCodeEmpty", "Üres kód !", "Empty code !", ""},
        {"@cCodeExists", "Ez a kód már szerepel", "This code is listed already", ""},
        {"@cCodeBlanks", "A kód elején vagy végén szóköz áll", "The code begins or ends with a blank", ""},
        {"@cCodeControl", "A kód vezérlőkaraktert, láthatatlan karaktert vagy különleges szóközt tartalmaz",
         "The code holds a control character, an invisible character or a special space", ""},
        {"@cNameControl", "A név vezérlőkaraktert, láthatatlan karaktert vagy sortörést tartalmaz",
         "The name holds a control character, an invisible character or a line break", ""},
        {"@cCodeCompat",
         "A kód egy másik karakter változatát tartalmazza (széles számjegyet, ligatúrát, felső indexet ...); írja "
         "be az alapkarakterrel",
         "The code holds a variant of another character (a fullwidth digit, a ligature, a superscript ...); type "
         "it with the plain character",
         ""},
        {"@cCodeScripts", "A kód latin, görög vagy cirill betűket vegyesen tartalmaz",
         "The code mixes Latin, Greek or Cyrillic letters", ""},
        {"@cValidDate", "A változat utolsó napja nem ÉÉÉÉ-HH-NN alakú dátum",
         "The last day of the version is no date of the form YYYY-MM-DD", ""},
        {"@cNumberEmpty", "Üres szám !", "Empty number !", ""},
        {"@cExists", "Ez a szám már szerepel", "This number is listed already", ""},
        {"@cIdExists", "Ez az azonosító már foglalt", "This ID is taken already", ""},
        {"@cTooLong", "Túl hosszú szöveg; a mező legfeljebb ennyi karakteres: ",
         "The text is too long; the field holds at most this many characters: ", ""},
        {"@cRowGone", "A sort közben egy másik program törölte vagy megváltoztatta, ezért nem változott: ",
         "Another program deleted or changed the row meanwhile, so it was not changed: ", ""},
        {"@cPlaceEmpty", "Üres helységnév !", "Empty place name !", ""},
        {"@cPlaceSemicolon", "A helységnév nem tartalmazhat pontosvesszőt", "A place name cannot hold a semicolon", ""},
        {"@cPlaceExists", "Ilyen nevű helység már van", "A place of this name exists already", ""},
    };
    return rows;
}

WordTable withRefusalWords(std::initializer_list<WordRow> rows)
{
    WordTable table(refusalWordRows());
    // The window's rows are added after the common ones, so a key they repeat goes in over the
    // shared row.
    for (const WordRow& row : rows)
        table.add(row);
    return table;
}

std::function<std::string(const ImportRow& row)> inWindowWords(ImportRowRule rule,
                                                               std::function<std::string(std::string_view key)> word)
{
    // rule and word are moved into the closure, so the returned function owns them and may outlive
    // the caller's copies.
    return [rule = std::move(rule), word = std::move(word)](const ImportRow& row) {
        try {
            rule(row);
        } catch (const Refused& r) {
            // E.g. a row refused "@cNameExists" with detail ": Ann" gives word("@cNameExists")
            // followed by ": Ann".
            return word(r.key()) + r.detail();
        }
        // An empty string means that the rule took the row.
        return std::string();
    };
}

}  // namespace klv
