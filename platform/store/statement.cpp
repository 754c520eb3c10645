/*
 * Wraps a SQLite prepared statement held through a shared PreparedStatement record: Statement
 * binds parameters, steps rows and finds fields by name, and Field reads one column of the current
 * row by index, with a negative index standing for a column the row lacks. Binding by name goes
 * through parameterIndex, which matches the name against paramNames and keeps a guess of the next
 * position. Texts for a writing statement first pass through cleanColumnText with the width
 * recorded for their parameter, and an empty result is bound as NULL. Every SQLite call is reached
 * through stmt(), which throws DbError once the record or its handle is gone.
 */
#include "platform/store/statement.h"

#include "platform/store/dberror.h"
#include "platform/store/prepared.h"
#include "platform/store/textclean.h"
#include "platform/text/ascii.h"

#include <cctype>
#include <cstring>

namespace klv {

namespace {

// Takes the message from the statement's connection when there is one, and SQLite's generic text
// for the code otherwise.
[[noreturn]] void throwStmtError(sqlite3_stmt* stmt, int rc)
{
    sqlite3* db = sqlite3_db_handle(stmt);
    throw sqliteError(db, rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

// Only for bind calls, whose success code is SQLITE_OK; stepping answers SQLITE_ROW or
// SQLITE_DONE, so next and run test those themselves.
void check(sqlite3_stmt* stmt, int rc)
{
    if (rc != SQLITE_OK)
        throwStmtError(stmt, rc);
}

}  // namespace

// ---- Field ----------------------------------------------------------------------------------

bool Field::isNull() const { return index_ < 0 || sqlite3_column_type(stmt_, index_) == SQLITE_NULL; }

// A missing field is neither text nor integer, and its column type is not asked.
bool Field::isText() const { return index_ >= 0 && sqlite3_column_type(stmt_, index_) == SQLITE_TEXT; }

bool Field::isInteger() const { return index_ >= 0 && sqlite3_column_type(stmt_, index_) == SQLITE_INTEGER; }

std::string Field::text() const
{
    if (isNull())
        return {};
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index_));
    // Asked after sqlite3_column_text, so the length is that of the UTF-8 text just made; copying
    // by that length keeps text with embedded zero bytes whole.
    const int n = sqlite3_column_bytes(stmt_, index_);
    return p ? std::string(p, static_cast<size_t>(n)) : std::string();
}

std::string_view Field::textView() const
{
    if (index_ < 0)
        return {};
    // The value once, then its text and length: loops that read every field of many rows ask
    // for the texts of most of them.
    sqlite3_value* v = sqlite3_column_value(stmt_, index_);
    // NULL reads as no text: sqlite3_value_text gives a null pointer for it.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    return p ? std::string_view(p, static_cast<size_t>(n)) : std::string_view();
}

// SQLite reads NULL as 0: with that fallback the type need not be asked first.
int64_t Field::integer(int64_t fallback) const
{
    // With a fallback of 0 the type check is skipped, since SQLite's 0 for NULL is the answer;
    // integer(-1) on NULL asks the type and returns -1, and a missing field always gets the
    // fallback.
    if (fallback == 0 && index_ >= 0)
        return sqlite3_column_int64(stmt_, index_);
    return isNull() ? fallback : sqlite3_column_int64(stmt_, index_);
}

double Field::real(double fallback) const
{
    if (fallback == 0.0 && index_ >= 0)
        return sqlite3_column_double(stmt_, index_);
    return isNull() ? fallback : sqlite3_column_double(stmt_, index_);
}

// Integers are true when not 0; texts only for 1, T, TRUE or Y in any ASCII case, so "yes" and "0"
// are false; any other stored type is read as a real and compared with 0.
bool Field::boolean() const
{
    if (index_ < 0)
        return false;
    const int type = sqlite3_column_type(stmt_, index_);
    if (type == SQLITE_NULL)
        return false;
    if (type == SQLITE_INTEGER)
        return sqlite3_column_int64(stmt_, index_) != 0;
    if (type == SQLITE_TEXT) {
        const std::string t = asciiUppered(text());
        return t == "1" || t == "T" || t == "TRUE" || t == "Y";
    }
    return sqlite3_column_double(stmt_, index_) != 0.0;
}

std::optional<Date> Field::date() const
{
    if (isNull())
        return std::nullopt;
    const int type = sqlite3_column_type(stmt_, index_);
    // Numbers are taken as day numbers, texts as ISO dates or timestamps.
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return DateTime::fromDayNumber(sqlite3_column_double(stmt_, index_)).date;
    return Date::fromIso(text());
}

std::optional<Time> Field::time() const
{
    if (isNull())
        return std::nullopt;
    const int type = sqlite3_column_type(stmt_, index_);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return DateTime::fromDayNumber(sqlite3_column_double(stmt_, index_)).time;
    const std::string t = text();
    // A text of 19 or more characters is taken as a timestamp shaped "YYYY-MM-DDThh:mm:ss", whose
    // characters 11 to 18 are the hh:mm:ss part.
    if (t.size() >= 19)
        return Time::fromIso(std::string_view(t).substr(11, 8));
    return Time::fromIso(t);
}

std::optional<DateTime> Field::dateTime() const
{
    if (isNull())
        return std::nullopt;
    const int type = sqlite3_column_type(stmt_, index_);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return DateTime::fromDayNumber(sqlite3_column_double(stmt_, index_));
    return DateTime::fromIso(text());
}

Value Field::value() const
{
    if (index_ < 0)
        return {};
    switch (sqlite3_column_type(stmt_, index_)) {
    case SQLITE_INTEGER:
        return Value(static_cast<int64_t>(sqlite3_column_int64(stmt_, index_)));
    case SQLITE_FLOAT:
        return Value(sqlite3_column_double(stmt_, index_));
    case SQLITE_NULL:
        return {};
    default:
        // Blobs also land here and are read as text.
        return Value(text());
    }
}

// ---- Statement --------------------------------------------------------------------------------

Statement::~Statement() { release(); }

// The moved-from statement is left with no record, so its destructor releases nothing.
Statement::Statement(Statement&& o) noexcept : p_(std::move(o.p_)) {}

Statement& Statement::operator=(Statement&& o) noexcept
{
    if (this != &o) {
        // The held statement is reset and marked free before this one takes the other's record.
        release();
        p_ = std::move(o.p_);
    }
    return *this;
}

void Statement::release() noexcept
{
    if (p_) {
        if (p_->stmt) {
            // Reset first, which ends any step in progress; only then are the bindings let go.
            sqlite3_reset(p_->stmt);
            sqlite3_clear_bindings(p_->stmt);
        }
        p_->boundText.clear();  // unbound above: a statement waiting in the cache holds no texts
        p_->inUse = false;
        // Drops only this statement's share of the record; other holders keep it.
        p_.reset();
    }
}

sqlite3_stmt* Statement::stmt() const
{
    if (!p_ || !p_->stmt)
        throw DbError("The statement is not prepared or its database is closed");
    return p_->stmt;
}

int Statement::parameterIndex(std::string_view name) const
{
    // Called only for its check: throws when there is no prepared statement.
    stmt();
    // One leading ':', '@' or '$' is dropped, so ":id", "@id", "$id" and "id" find the same
    // parameter.
    if (!name.empty() && (name[0] == ':' || name[0] == '@' || name[0] == '$'))
        name.remove_prefix(1);
    const auto& names = p_->paramNames;
    size_t& guess = p_->nextParamGuess;
    // Parameters bound in the order they appear hit the guess directly: with names {"", "a", "b"},
    // binding a then b checks slot 1, then slot 2, with no search.
    if (guess < names.size() && names[guess] == name)
        return static_cast<int>(guess++);
    // Slot 0 is skipped because SQLite positions start at 1; a hit sets the guess to the following
    // slot.
    for (size_t i = 1; i < names.size(); ++i) {
        if (names[i] == name) {
            guess = i + 1;
            return static_cast<int>(i);
        }
    }
    // 0 is never a valid position, so it means "no such parameter".
    return 0;
}

int Statement::requireIndex(std::string_view name) const
{
    const int pos = parameterIndex(name);
    if (pos == 0)
        throw DbError("Parameter not found: " + std::string(name));
    return pos;
}

Statement& Statement::bind(std::string_view name, const Value& value)
{
    bindValue(requireIndex(name), value);
    return *this;
}

// Values go to positions first, first+1 and on; the first failed bind throws, leaving the earlier
// ones bound. Texts are bound SQLITE_STATIC, so the caller's memory must stay unchanged until the
// statement has run.
void Statement::bindValues(int first, const BindArg* args, size_t count)
{
    sqlite3_stmt* s = stmt();
    int position = first;
    for (const BindArg* a = args; a != args + count; ++a, ++position) {
        int rc = SQLITE_OK;
        switch (a->kind) {
        case BindArg::Kind::Null:
            rc = sqlite3_bind_null(s, position);
            break;
        case BindArg::Kind::Integer:
            rc = sqlite3_bind_int64(s, position, a->integer);
            break;
        case BindArg::Kind::Real:
            rc = sqlite3_bind_double(s, position, a->real);
            break;
        case BindArg::Kind::Text: {
            const std::string_view text = cleanText(position, a->text);
            // As in bindCleanText, a writing statement stores an empty cleaned text as NULL.
            rc = p_->writes && text.empty()
                ? sqlite3_bind_null(s, position)
                : sqlite3_bind_text(s, position, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            break;
        }
        }
        check(s, rc);
    }
}

Statement& Statement::bindInt(int position, int64_t v)
{
    sqlite3_stmt* s = stmt();
    check(s, sqlite3_bind_int64(s, position, v));
    return *this;
}

Statement& Statement::bindReal(int position, double v)
{
    sqlite3_stmt* s = stmt();
    check(s, sqlite3_bind_double(s, position, v));
    return *this;
}

Statement& Statement::bindNull(int position)
{
    sqlite3_stmt* s = stmt();
    check(s, sqlite3_bind_null(s, position));
    return *this;
}

Statement& Statement::bind(int position, const Value& value)
{
    bindValue(position, value);
    return *this;
}

Statement& Statement::bindAll(const Params& params)
{
    // Binds in the order params yields them; an unknown name throws after the earlier ones are
    // bound.
    for (const auto& [name, value] : params)
        bind(name, value);
    return *this;
}

Statement& Statement::bindText(int position, std::string_view text) { return bindCleanText(position, text, false); }

Statement& Statement::bindTextInPlace(int position, std::string_view text)
{
    return bindCleanText(position, text, true);
}

std::string_view Statement::cleanText(int position, std::string_view text) const
{
    // Statements that only read get the text unchanged, so a comparison sees its blanks as given.
    if (!p_->writes)
        return text;
    const std::vector<int>& widths = p_->widthByParam;
    // A position with no recorded width, or a width of 0, only has its trailing blanks cut.
    return cleanColumnText(text, position > 0 && position < static_cast<int>(widths.size()) ? widths[position] : 0);
}

Statement& Statement::bindCleanText(int position, std::string_view text, bool inPlace)
{
    sqlite3_stmt* s = stmt();
    text = cleanText(position, text);
    if (p_->writes && text.empty()) {
        check(s, sqlite3_bind_null(s, position));
        return *this;
    }
    if (inPlace) {
        check(s, sqlite3_bind_text(s, position, text.data(), static_cast<int>(text.size()), SQLITE_STATIC));
        return *this;
    }
    // An out-of-range position is passed on with a SQLite-owned copy so that SQLite reports
    // SQLITE_RANGE through check, and boundText is not grown for it.
    if (position < 1 || position > sqlite3_bind_parameter_count(s)) {
        check(s, sqlite3_bind_text(s, position, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    std::vector<std::string>& kept = p_->boundText;
    // Sized once to the parameter count plus one, so each position is its own index.
    if (kept.size() <= static_cast<size_t>(position))
        kept.resize(static_cast<size_t>(sqlite3_bind_parameter_count(s)) + 1);
    // The statement keeps its copy until the position is bound again or the statement goes. The
    // old binding is let go first: a statement that may not be bound now still reads the old copy.
    check(s, sqlite3_bind_null(s, position));
    std::string& copy = kept[static_cast<size_t>(position)];
    copy.assign(text);
    // SQLITE_STATIC is possible because copy lives in the record until this position is bound
    // again or the statement is released.
    check(s, sqlite3_bind_text(s, position, copy.data(), static_cast<int>(copy.size()), SQLITE_STATIC));
    return *this;
}

void Statement::bindValue(int position, const Value& value)
{
    sqlite3_stmt* s = stmt();
    // Each Value alternative is bound by its own call; bool becomes 1 or 0.
    struct Binder {
        Statement& self;
        sqlite3_stmt* s;
        int pos;
        int operator()(std::monostate) const { return sqlite3_bind_null(s, pos); }
        int operator()(int64_t v) const { return sqlite3_bind_int64(s, pos, v); }
        int operator()(double v) const { return sqlite3_bind_double(s, pos, v); }
        int operator()(bool v) const { return sqlite3_bind_int(s, pos, v ? 1 : 0); }
        int operator()(const std::string& v) const
        {
            // Goes through bindText so cleaning and the kept copy apply; bindText has already
            // checked its result.
            self.bindText(pos, v);
            return SQLITE_OK;
        }
        int operator()(const Date& v) const
        {
            // An invalid Date or DateTime is stored as NULL; a Time is always stored as its ISO
            // text.
            if (!v.isValid())
                return sqlite3_bind_null(s, pos);
            const std::string t = v.toIso();
            // SQLITE_TRANSIENT makes SQLite copy t, which dies when this operator returns.
            return sqlite3_bind_text(s, pos, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        }
        int operator()(const Time& v) const
        {
            const std::string t = v.toIso();
            return sqlite3_bind_text(s, pos, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        }
        int operator()(const DateTime& v) const
        {
            if (!v.isValid())
                return sqlite3_bind_null(s, pos);
            const std::string t = v.toIso();
            return sqlite3_bind_text(s, pos, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        }
    };
    check(s, std::visit(Binder{*this, s, position}, value.storage()));
}

bool Statement::next()
{
    sqlite3_stmt* s = stmt();
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Reset before throwing so that the statement is not left halfway through a step.
    sqlite3_reset(s);
    throwStmtError(s, rc);
}

int64_t Statement::run()
{
    sqlite3_stmt* s = stmt();
    int rc;
    // Rows a statement returns are stepped past unread.
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) {
        sqlite3_reset(s);
        throwStmtError(s, rc);
    }
    sqlite3_reset(s);
    // Changes counted by the connection for its most recent INSERT, UPDATE or DELETE.
    return sqlite3_changes64(sqlite3_db_handle(s));
}

void Statement::reset() { sqlite3_reset(stmt()); }

int Statement::columnCount() const { return sqlite3_column_count(stmt()); }

Field Statement::field(int index) const
{
    sqlite3_stmt* s = stmt();
    // An index at or past the column count becomes -1; a negative index stays negative; both read
    // as a missing field.
    return Field(s, index < sqlite3_column_count(s) ? index : -1);
}

std::string Statement::columnName(int index) const
{
    const char* n = sqlite3_column_name(stmt(), index);
    // A column with no name gives "".
    return n ? n : "";
}

int Statement::fieldIndex(std::string_view name) const
{
    sqlite3_stmt* s = stmt();
    const int count = sqlite3_column_count(s);
    // Upper-cased names are cached and built again only when the column count differs from the one
    // they were built for.
    if (p_->namesForCount != count) {
        p_->upperNames.clear();
        for (int i = 0; i < count; ++i) {
            const char* n = sqlite3_column_name(s, i);
            p_->upperNames.push_back(asciiUppered(n ? n : ""));
        }
        p_->namesForCount = count;
    }
    // Lengths are compared first, then bytes with only the asked name upper-cased: "Name" finds a
    // column NAME. The leftmost of duplicate names wins.
    for (int i = 0; i < count; ++i) {
        const std::string& u = p_->upperNames[static_cast<size_t>(i)];
        if (u.size() != name.size())
            continue;
        bool same = true;
        for (size_t k = 0; k < u.size() && same; ++k)
            same = u[k] == asciiUpper(name[k]);
        if (same)
            return i;
    }
    return -1;
}

// Unlike the other readers, gives "" rather than throwing when there is no record.
std::string Statement::sql() const { return p_ ? p_->sql : std::string(); }

}  // namespace klv
