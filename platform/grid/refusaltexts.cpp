/*
 * Builds the message a grid shows when it refuses a typed text. keyOf picks a key of a
 * three-language word table by the column's kind, and the typed text, plus a width for the length
 * refusal, fills the message's %1 and %2.
 */
#include "platform/grid/refusaltexts.h"

#include "platform/words/wordtable.h"

#include <QString>

namespace klv {

namespace {

const WordTable& refusalWords()
{
    // A function-local static, built once on first use and shared by every call.
    static const WordTable table{
        {"@cNotWhole", "'%1' nem egész szám", "'%1' is not a whole number", "'%1' nu este un număr întreg"},
        {"@cNotNumber", "'%1' nem szám", "'%1' is not a number", "'%1' nu este un număr"},
        {"@cNotDate", "'%1' nem dátum", "'%1' is not a date", "'%1' nu este o dată"},
        {"@cNotTime", "'%1' nem időpont", "'%1' is not a time", "'%1' nu este o oră"},
        {"@cNotDateTime", "'%1' nem dátum és időpont", "'%1' is not a date and time", "'%1' nu este o dată și o oră"},
        {"@cNotBoolean", "'%1' sem nem Igaz, sem nem Hamis", "'%1' is not True or False",
         "'%1' nu este nici Adevărat, nici Fals"},
        {"@cTooLong", "'%1' hosszabb a mező %2 karakterénél", "'%1' is longer than the field's %2 characters",
         "'%1' depășește cele %2 caractere ale câmpului"},
    };
    return table;
}

const char* keyOf(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Integer:
        return "@cNotWhole";
    case ColumnKind::Number:
        return "@cNotNumber";
    case ColumnKind::Date:
        return "@cNotDate";
    case ColumnKind::Time:
        return "@cNotTime";
    case ColumnKind::DateTime:
        return "@cNotDateTime";
    case ColumnKind::Boolean:
        return "@cNotBoolean";
    // Text has no message of its own and gets the not-a-number wording below.
    case ColumnKind::Text:
        break;
    }
    return "@cNotNumber";
}

// The explicit length also converts views that are not null-terminated.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

std::string notAValueText(ColumnKind kind, std::string_view typed)
{
    return refusalWords().qtext(keyOf(kind)).arg(q(typed)).toStdString();
}

std::string tooLongText(std::string_view typed, int width)
{
    // The first arg fills %1 with the typed text, the second %2 with the width.
    return refusalWords().qtext("@cTooLong").arg(q(typed)).arg(width).toStdString();
}

}  // namespace klv
