#pragma once
// The text form of a table-store value by its column's declared type, and the value a text
// gives back: what grids show and edit, and what text exports write and imports read.

#include "platform/store/value.h"

#include <string>
#include <string_view>

namespace klv {

enum class ColumnKind { Text, Integer, Number, Date, Time, DateTime, Boolean };

// CHAR/VARCHAR/TEXT: Text; INTEGER/SMALLINT/DECIMAL(n) without decimals: Integer; DECIMAL(n,m),
// FLOAT, NUMERIC, REAL, MONEY: Number; DATE, TIME, TIMESTAMP, BOOLEAN by name.
ColumnKind columnKind(std::string_view declaredType);

// "" for NULL; numbers with "." and without trailing zeros; dates "yyyy.mm.dd", times
// "hh:mm:ss", timestamps "yyyy.mm.dd hh:mm:ss"; Booleans "True" / "False".
std::string valueText(const Value& value, ColumnKind kind);

// The value of a text (blanks around it ignored; empty gives NULL). Numbers take "." or ","
// as the decimal point; dates "yyyy.mm.dd" or "yyyy-mm-dd"; Booleans True/False, T/F, 1/0,
// Igen/Nem, Yes/No in any case. A text that is no such value throws std::invalid_argument.
Value textValue(std::string_view text, ColumnKind kind);

}  // namespace klv
