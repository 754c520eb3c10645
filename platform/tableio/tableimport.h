// Replacing the rows of a table by the rows of a delimited text file: a header line of field
// names, then one line per row. The whole file is read and checked first; the table is emptied and
// refilled in one short transaction that asks nothing, so a file that is stopped or fails leaves
// the table as it was. A value that its field does not take (one it does not read, or a text
// longer than the field, which the store would keep cut) is named with its line and asked about,
// and so is a row the table refuses: its row is left out, or the import stops; it is never stored
// otherwise than the file gives it. Those questions come in the file's order once the table's
// answers are known, with no transaction open, so that every other program's writes go through
// while they wait; the rows are then written again, and where another program changed the table
// meanwhile nothing is written and the import says so.
// An import that changes the table leaves a copy of the table as it was beside it under the name
// with ".bak"; the copy an earlier import left there is kept, as ".bak1" or ".bak2", only when it
// holds rows the table has lost since and no kept copy holds the same; so at most three copies
// stand beside a table. An import that changes nothing, or is stopped, makes none. Where the copy
// could not be made, an import that would remove rows is refused. The result says how many rows
// are new, how many were there already and how many of the table's rows it does not hold any more.
#pragma once

#include "platform/store/value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace klv {

class Database;

// The values of one row as it is about to be stored: (field, value) in the table's spelling.
using ImportRow = std::vector<std::pair<std::string, Value>>;

// A value of the file that its field does not take.
struct ValueRefusal {
    int line = 0;  // the file's line the row begins on, from 1
    std::string field;
    std::string value;
    // A text longer than the field's width of this many characters (it would be stored cut);
    // 0: a value the field does not read (no number, no date ...).
    int width = 0;
};

// A row of the file that the table or its store refused.
struct RefusedRow {
    int line = 0;  // the file's line the row begins on, from 1
    std::string reason;
};

// What the store of a table did with one row of an import that it files itself.
struct RowFiling {
    enum class Kind { Filed, AlreadyThere, Refused };
    Kind kind = Kind::Filed;
    std::string reason;  // why it was refused, in the window's words
};

struct ImportCallbacks {
    // The copy to ".bak" failed; the import went on (told once the table is written).
    std::function<void(const std::string& error)> backupFailed;
    // A value the field refuses: true leaves its row out (counted as skipped) and goes on, false
    // stops the import. Asked with no transaction open, as is rowRefused.
    std::function<bool(const ValueRefusal& refusal)> valueRefused;
    // Asked between the rows of the file as it is read; true stops the import.
    std::function<bool()> stopRequested;
    // Checks the table as the file left it, before the import is committed: a text refuses the
    // import with that reason, and the table stays as it was.
    std::function<std::string(Database& db)> validate;

    // The rules of a particular table:
    // values every row starts with, for fields the file has no column of;
    std::vector<std::pair<std::string, Value>> rowDefaults;
    // the value a field takes from a text in place of the text's own reading (nullopt: read it);
    std::function<std::optional<Value>(const std::string& field, const std::string& text)> valueFor;
    // why a row must not be stored ("" to store it); a refused row counts as dropped.
    std::function<std::string(const ImportRow& row)> refuseRow;
    // why the file must not be imported at all, asked of each row it gives in the file's order
    // ("" to go on): the import is refused at that row, and the table stays as it was.
    std::function<std::string(const ImportRow& row)> refuseImport;
    // the store's own write of a row, in place of the plain insert: each row filed, there
    // already, or refused with its reason (ImportResult::refusedRows).
    std::function<RowFiling(Database& db, const ImportRow& row)> fileRow;
    // the words of a rule the table refuses a row by (platform/rules/tablerules.h), for the
    // reason of a dropped row; without them the table's own text.
    std::function<std::string(std::string_view key)> ruleWords;
    // A row the table or its store refused (fileRow, or the table's own rules), with its line and
    // reason: true leaves the row out and goes on, false stops the import (the table as it was).
    // Without it the row is left out and counted.
    std::function<bool(const RefusedRow& row)> rowRefused;
    // The refusal of an import that would remove rows of the table when its copy could not be
    // made ("%1": how many rows): the table stays as it was. Empty: the Hungarian words.
    std::string removedWithoutCopy;
};

enum class ImportOutcome {
    Done,
    NotCompatible,  // a header name is no field of the table: nothing was touched
    Stopped,        // stopped by the user: the table is as it was
    Refused,        // the rows the file gives are refused (refuseImport, validate): the table is as it was
    Changed,        // another program changed the table while the questions waited: the table is as it left it
};

struct ImportResult {
    ImportOutcome outcome = ImportOutcome::Done;
    int rows = 0;                         // rows stored that the table did not hold before
    int already = 0;                      // rows of the file the table held already (the same in every field)
    int removed = 0;                      // rows the table held before that it does not hold now
    std::string backup;                   // the copy of the table as it was ("" when none was made)
    std::string backupError;              // why the copy could not be made
    std::string keptBackup;               // an older copy that held rows the table had lost, kept under this name
    std::vector<RefusedRow> refusedRows;  // rows the store refused (fileRow), in the file's order
    int skipped = 0;                      // rows left out for a value the field refused (valueRefused said go on)
    int dropped = 0;                      // rows the table refused (a duplicate key ...)
    std::string dropError;                // why the first of them was refused
    std::string refusal;                  // why refuseImport or validate refused the import
    int refusedLine = 0;                  // the file's line of the row refuseImport refused, 0 for validate
};

// What the user is told of the rows a finished import did not store, "" when it stored them
// all: the skipped rows' count followed by skippedWords, the dropped rows' count followed by
// droppedWords and the first one's error, each on a line of its own.
std::string rowsLeftOutText(const ImportResult& result, std::string_view skippedWords, std::string_view droppedWords);

// The separator of an answer: "tab" in any case is the tab character, else the first
// character; nullopt for an empty answer.
std::optional<char> separatorOf(std::string_view answer);

// The backup table of a table: its name without the extension, with ".bak".
std::string backupTableName(std::string_view table);

// The import of the file's text (UTF-8, or Windows-1250 where it is not) into table. Throws
// DbError when the table cannot be read or written (the table is then as it was).
ImportResult importDelimitedText(Database& db, const std::string& table, std::string_view fileText, char separator,
                                 const ImportCallbacks& callbacks);

}  // namespace klv
