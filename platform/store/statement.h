#pragma once
// A prepared statement of the table store with named parameters and rows read by field name.

#include "platform/store/value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace klv {

class Database;
struct PreparedStatement;

// One field of the current row. A field that the row does not have is "no field": exists() is
// false and it reads as NULL, never as an error.
class Field {
public:
    bool exists() const { return index_ >= 0; }
    bool isNull() const;
    // The type the value is stored with (a field that does not exist is neither).
    bool isText() const;
    bool isInteger() const;
    std::string text() const;  // "" for NULL
    // The same text without a copy: valid until the statement steps, resets or closes.
    std::string_view textView() const;
    int64_t integer(int64_t fallback = 0) const;
    double real(double fallback = 0.0) const;
    bool boolean() const;              // NULL is false
    std::optional<Date> date() const;  // DATE, or the date part of a TIMESTAMP
    std::optional<Time> time() const;  // TIME, or the time part of a TIMESTAMP
    std::optional<DateTime> dateTime() const;
    Value value() const;  // text, integer, real or NULL, as stored

private:
    friend class Statement;
    Field(sqlite3_stmt* stmt, int index) : stmt_(stmt), index_(index) {}
    sqlite3_stmt* stmt_ = nullptr;
    int index_ = -1;
};

// One value for Statement::bindValues: a text (bound in place), a whole number, a real or NULL.
struct BindArg {
    enum class Kind : uint8_t { Null, Text, Integer, Real };
    Kind kind = Kind::Null;
    std::string_view text;
    int64_t integer = 0;
    double real = 0;

    static BindArg ofText(std::string_view t) { return {Kind::Text, t, 0, 0}; }
    static BindArg ofInteger(int64_t v) { return {Kind::Integer, {}, v, 0}; }
    static BindArg ofReal(double v) { return {Kind::Real, {}, 0, v}; }
};

class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds a named parameter (with or without the leading ':'). An unknown name is an error.
    Statement& bind(std::string_view name, const Value& value);
    Statement& bind(std::string_view name, std::string_view text) { return bindText(requireIndex(name), text); }
    Statement& bind(std::string_view name, const std::string& text) { return bindText(requireIndex(name), text); }
    Statement& bind(std::string_view name, const char* text) { return bindText(requireIndex(name), text ? text : ""); }
    Statement& bind(std::string_view name, int v) { return bindInt(requireIndex(name), v); }
    Statement& bind(std::string_view name, int64_t v) { return bindInt(requireIndex(name), v); }
    Statement& bind(std::string_view name, double v) { return bindReal(requireIndex(name), v); }
    Statement& bind(std::string_view name, bool v) { return bindInt(requireIndex(name), v ? 1 : 0); }
    // Binds by position (1-based), for loops that bind the same statement many times.
    Statement& bind(int position, const Value& value);
    Statement& bindText(int position, std::string_view text);
    // As bindText, without a copy: the caller keeps the text unchanged until the statement has
    // run, for loops that bind many rows from memory of their own.
    Statement& bindTextInPlace(int position, std::string_view text);
    Statement& bindInt(int position, int64_t v);
    Statement& bindReal(int position, double v);
    Statement& bindNull(int position);
    Statement& bindAll(const Params& params);
    // Binds count values to the positions from first on, texts as bindTextInPlace binds them:
    // for loops that bind many values of many rows.
    void bindValues(int first, const BindArg* args, size_t count);
    int parameterIndex(std::string_view name) const;  // 0 when the statement has no such parameter

    // Steps to the next row; false at the end.
    bool next();
    // Runs to the end and resets, so that it can be bound and run again; returns changed rows.
    int64_t run();
    // Back to before the first row; bindings are kept.
    void reset();

    int columnCount() const;
    std::string columnName(int index) const;
    // -1 when the row has no such field; field names match without regard to ASCII case.
    int fieldIndex(std::string_view name) const;
    Field field(std::string_view name) const { return Field(stmt(), fieldIndex(name)); }
    Field field(int index) const;
    Field operator[](std::string_view name) const { return field(name); }

    std::string sql() const;

private:
    friend class Database;
    friend class RowBuffer;
    explicit Statement(std::shared_ptr<PreparedStatement> prepared) : p_(std::move(prepared)) {}
    sqlite3_stmt* stmt() const;
    void release() noexcept;
    void bindValue(int position, const Value& value);
    Statement& bindCleanText(int position, std::string_view text, bool inPlace);
    // The text as a writing statement stores it at position: cut to its column; empty means NULL.
    std::string_view cleanText(int position, std::string_view text) const;
    int requireIndex(std::string_view name) const;

    std::shared_ptr<PreparedStatement> p_;
};

}  // namespace klv
