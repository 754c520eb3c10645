#include "main/core/lists/oldliststore.h"

#include "main/core/lists/listclaim.h"
#include "main/core/lists/listnames.h"
#include "main/core/lists/liststorefiles.h"
#include "main/core/lists/listwords.h"
#include "main/core/lists/savedlists.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/filelock.h"
#include "platform/fs/foldernames.h"
#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"
#include "platform/fs/regularfile.h"
#include "platform/fs/stagingfolder.h"
#include "platform/log/programlog.h"
#include "platform/store/database.h"
#include "platform/store/sqltokens.h"
#include "platform/text/ascii.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace klv::lists {

namespace {

constexpr const char* kNewAlias = "klv_new";
constexpr const char* kSameAlias = "klv_same";
constexpr const char* kRestAlias = "klv_rest";
// The lock file of the move among the programs' own files of the list folder.
constexpr const char* kMoveLock = "move.lock";
// A program that finds another moving the lists looks at its progress this often, and waits for
// it as long as it makes progress.
constexpr std::chrono::milliseconds kMovePoll{500};
// The lists whose stores are made ready, flushed to the disk at once and then placed.
constexpr size_t kBatch = 256;
// How long the move waits for a program that saves a list under a name the move would take.
constexpr std::chrono::milliseconds kNameWait{2000};

struct OldList {
    std::string name;               // base name
    std::string table;              // "<name>.dbf", as stored
    std::string info;               // "<name>.db", as stored
    std::string tableSql, infoSql;  // their CREATE TABLE texts as stored
};

// The upper-cased column names of a table of the old store, from the schema it holds in memory
// (PRAGMA table_info finds a table by its name alone).
std::vector<std::string> columnsOf(Database& old, const std::string& table)
{
    std::vector<std::string> out;
    Statement q = old.prepare("SELECT upper(name) FROM pragma_table_info(:table, 'main')");
    q.bind("table", table);
    while (q.next())
        out.push_back(q.field(0).text());
    return out;
}

// The same names read from the table's CREATE text where it lists its columns: no lookup of the
// table by its name, which costs more the more tables the old store holds. Empty where the text
// lists no columns (a table made from a query), and then asked of the store.
std::vector<std::string> columnsOf(Database& old, const std::string& table, const std::string& createSql)
{
    const std::vector<sql::Token> tokens = sql::tokenize(createSql);
    std::vector<std::string> out;
    int depth = 0;
    bool first = false;  // the next token begins a column's or a constraint's definition
    for (const sql::Token& t : tokens) {
        if (t.kind == sql::TokenKind::Punct && t.text == "(") {
            if (++depth == 1)
                first = true;
            continue;
        }
        if (t.kind == sql::TokenKind::Punct && t.text == ")") {
            if (--depth == 0)
                break;
            continue;
        }
        if (depth != 1)
            continue;
        if (t.kind == sql::TokenKind::Punct && t.text == ",") {
            first = true;
            continue;
        }
        if (!first)
            continue;
        first = false;
        const std::string word = asciiUppered(t.text);
        if (t.kind == sql::TokenKind::Word
            && (word == "CONSTRAINT" || word == "PRIMARY" || word == "UNIQUE" || word == "CHECK" || word == "FOREIGN"))
            continue;
        if (t.kind != sql::TokenKind::Word && t.kind != sql::TokenKind::QuotedIdent)
            return columnsOf(old, table);
        out.push_back(word);
    }
    return out.empty() ? columnsOf(old, table) : out;
}

bool holds(const std::vector<std::string>& columns, std::string_view column)
{
    return std::find(columns.begin(), columns.end(), column) != columns.end();
}

// The pairs of a calls table "<name>.dbf" and its information table "<name>.db": the lists (the
// first one only, when that is all that is asked).
std::vector<OldList> oldLists(Database& old, bool firstOnly = false)
{
    // The schema read once: a lookup of one table's text by its name would read it whole.
    std::vector<std::string> tables;
    std::unordered_map<std::string, std::string> sqls;
    {
        Statement q = old.prepare("SELECT name, sql FROM main.sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                                  "'sqlite\\_%' ESCAPE '\\' ORDER BY name COLLATE NOCASE");
        while (q.next()) {
            tables.push_back(q.field(0).text());
            sqls.emplace(tables.back(), q.field(1).text());
        }
    }
    std::unordered_map<std::string, std::string> infos;  // by the lowered base name
    for (const std::string& t : tables)
        if (endsWithNoCase(t, ".db"))
            infos.emplace(asciiLowered(t.substr(0, t.size() - 3)), t);
    std::vector<OldList> out;
    for (const std::string& t : tables) {
        if (!endsWithNoCase(t, ".dbf"))
            continue;
        const std::string name = t.substr(0, t.size() - 4);
        const auto info = infos.find(asciiLowered(name));
        if (info == infos.end())
            continue;
        const std::vector<std::string> calls = columnsOf(old, t, sqls.at(t));
        if (holds(calls, "EXT") && holds(calls, "DDATE")
            && holds(columnsOf(old, info->second, sqls.at(info->second)), "LT")) {
            out.push_back({name, t, info->second, sqls.at(t), sqls.at(info->second)});
            if (firstOnly)
                break;
        }
    }
    return out;
}

// SQLite finds a table of a store by its name in a hash table of the store's schema, whose
// buckets its build caps at 64: a lookup walks a chain of one in 64 of the store's tables, and in
// a store of thousands of lists each step is a miss of the processor's cache. The lists are
// moved in the order of those chains (by the bucket of their calls table, then of their
// information table), so that consecutive lookups walk what the ones before brought into the
// cache. The bucket is the one SQLite's own name hash gives; were its hash another, only the
// speed of the move would differ.
constexpr uint32_t kSchemaBuckets = 64;

uint32_t schemaBucketOf(const std::string& table)
{
    uint32_t h = 0;
    for (const char c : table) {
        h += static_cast<unsigned char>(asciiLower(c));
        h *= 0x9e3779b1U;
    }
    return h % kSchemaBuckets;
}

void putInLookupOrder(std::vector<OldList>& lists)
{
    std::stable_sort(lists.begin(), lists.end(), [](const OldList& a, const OldList& b) {
        return std::make_pair(schemaBucketOf(a.table), schemaBucketOf(a.info))
            < std::make_pair(schemaBucketOf(b.table), schemaBucketOf(b.info));
    });
}

// Whether two tables hold the same rows in the same order, value for value.
bool sameRows(Database& db, const std::string& a, const std::string& b)
{
    Statement x = db.prepare("SELECT * FROM " + a + " ORDER BY rowid");
    Statement y = db.prepare("SELECT * FROM " + b + " ORDER BY rowid");
    if (x.columnCount() != y.columnCount())
        return false;
    for (;;) {
        const bool more = x.next();
        if (more != y.next())
            return false;
        if (!more)
            return true;
        for (int c = 0; c < x.columnCount(); ++c)
            if (!(x.field(c).value() == y.field(c).value()))
                return false;
    }
}

// Whether the store at path holds the old list itself: a move cut short after the store took
// its place. A store that cannot be read holds another list.
bool storeHolds(Database& old, const OldList& list, const std::string& path)
{
    try {
        AttachedFolder store(old, path, kSameAlias, AttachedFolder::Kind::StoreFile);
        return sameRows(old, "main." + quoteIdent(list.table), store.table(kListTable))
            && sameRows(old, "main." + quoteIdent(list.info), store.table(kListInfoTable));
    } catch (const DbError&) {
        return false;
    }
}

// A name that can be the files' of a list: the characters a file name cannot hold become "_",
// and one too long is cut.
std::string fileSafeName(const std::string& lstFolder, const std::string& name)
{
    if (savedListName(lstFolder, name) == name)
        return name;
    std::string safe;
    for (char c : name)
        safe += static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\' ? '_' : c;
    while (!safe.empty() && savedListName(lstFolder, safe + "_99999") != safe + "_99999")
        safe.pop_back();
    return safe.empty() ? "_" : safe;
}

// The move's progress as its lock file tells it: "moving <done> <total>".
std::optional<std::pair<size_t, size_t>> progressOf(const std::string& note)
{
    unsigned long long done = 0, total = 0;
    if (std::sscanf(note.c_str(), "moving %llu %llu", &done, &total) != 2)
        return std::nullopt;
    return std::make_pair(static_cast<size_t>(done), static_cast<size_t>(total));
}

// The lock that one program at a time moves a folder's lists under. While another program holds
// it, its progress (the note it keeps in the lock file) is shown; one that makes none for `stall`
// is named, and the lists wait for the next open.
FileLock takeMoveLock(const std::string& path, const std::function<void(size_t, size_t)>& progress,
                      std::chrono::milliseconds stall)
{
    std::string seen;
    auto lastChange = std::chrono::steady_clock::now();
    std::optional<std::pair<size_t, size_t>> shown;
    for (;;) {
        if (std::optional<FileLock> lock = FileLock::acquire(path, kMovePoll))
            return std::move(*lock);
        const FileRead note = readFileHead(path, kNoteLimit);
        const auto now = std::chrono::steady_clock::now();
        if (note.bytes != seen) {
            seen = note.bytes;
            lastChange = now;
            if (const auto p = progressOf(seen))
                shown = p;
        } else if (now - lastChange >= stall) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - lastChange).count();
            throw FileError(listText("@cListsBeingMoved", {path, std::to_string(seconds)}));
        }
        if (progress)
            progress(shown ? shown->first : 0, shown ? shown->second : 0);
    }
}

// A failure to read one list of the old store (its pages damaged): that list stays where it is
// and the others move. Anything else stops the move.
bool listUnreadable(const DbError& e) { return (e.code() & 0xff) == SQLITE_CORRUPT; }

// The lists of the old store, taken in a batch at a time: each one's store made ready beside the
// folder without a flush of its own, the batch's stores flushed to the disk at once, and then
// each placed under the claim of its name. So a list placed is whole on the disk, and the move
// costs one flush a batch rather than one a list.
class Mover {
public:
    Mover(Database& old, std::string lstFolder)
        : old_(old), folder_(std::move(lstFolder)), scan_(folder_), names_(folder_)
    {
    }

    // The reads of the lists from `first` on (those of the batch about to be taken) prepared at
    // once, before any is copied: each prepare looks the table up by its name in the old store's
    // schema, and lookups one after another in the order the lists come in (putInLookupOrder)
    // walk what the one before left in the processor's cache. A read that cannot be prepared
    // fails the list's own copy.
    void prepareReads(const OldList* first, size_t count)
    {
        std::vector<const OldList*> batch;
        for (size_t i = 0; i < count; ++i)
            batch.push_back(first + i);
        const auto prepare = [&](const OldList* list, bool info) {
            Reads& r = reads_[list];
            if (r.failed)
                return;
            try {
                (info ? r.info : r.list) = rowsOf(info ? list->info : list->table);
            } catch (...) {
                r.failed = std::current_exception();
            }
        };
        for (const OldList* list : batch)
            prepare(list, false);
        std::stable_sort(batch.begin(), batch.end(), [](const OldList* a, const OldList* b) {
            return schemaBucketOf(a->info) < schemaBucketOf(b->info);
        });
        for (const OldList* list : batch)
            prepare(list, true);
    }

    // A list taken in: its store made ready, unless a store of its name is there already (a move
    // cut short, looked at when the batch is placed).
    void take(const OldList& list)
    {
        Taken t{&list, std::nullopt};
        if (!storeOf(fileSafeName(folder_, list.name)))
            t.staged = stage(list, false);
        taken_.push_back(std::move(t));
    }

    size_t waiting() const { return taken_.size(); }

    // The lists taken placed, once their stores are on the disk; placedOne after each. What a
    // list that cannot be placed throws stops the batch (the others wait for the next open).
    void placeTaken(OldListsMove& result, const std::function<void(const OldList&)>& placedOne)
    {
        flushStaged();
        for (size_t i = 0; i < taken_.size(); ++i) {
            try {
                placeOne(taken_[i], result);
            } catch (const DbError& e) {
                if (!listUnreadable(e)) {
                    failed_ = taken_[i].list->name;
                    throw;
                }
                // Its old tables damaged (its store may be in place from a move cut short): it
                // stays where it is, and the others move.
                result.errors.push_back(taken_[i].list->name + ": " + e.what());
                unreadable_ = true;
                if (taken_[i].staged)
                    static_cast<void>(paths::removeFile(*taken_[i].staged));
                placedOne(*taken_[i].list);
                continue;
            } catch (...) {
                failed_ = taken_[i].list->name;
                throw;
            }
            placedOne(*taken_[i].list);
        }
        taken_.clear();
        reads_.clear();
    }

    // The list a batch stopped at.
    const std::string& failed() const { return failed_; }

    // Whether a list found damaged when it was placed stays in the old store.
    bool unreadable() const { return unreadable_; }

    // The old store's tables of the lists now in stores of their own.
    const std::set<std::string>& movedTables() const { return moved_; }

private:
    struct Taken {
        const OldList* list;
        std::optional<std::string> staged;  // its store ready for its place
    };

    // A list's two reads of the old store, prepared.
    struct Reads {
        Statement list, info;
        std::exception_ptr failed;  // why one could not be prepared
    };

    Statement rowsOf(const std::string& table)
    {
        return old_.prepare("SELECT * FROM main." + quoteIdent(table) + " ORDER BY rowid");
    }

    // The list's reads: prepared ahead, or now.
    Reads readsOf(const OldList& list)
    {
        if (const auto ahead = reads_.find(&list); ahead != reads_.end()) {
            Reads r = std::move(ahead->second);
            reads_.erase(ahead);
            if (r.failed)
                std::rethrow_exception(r.failed);
            return r;
        }
        return {rowsOf(list.table), rowsOf(list.info), nullptr};
    }

    // The list under the first of its names that is free, or that holds it already (a move cut
    // short). The names come in the same order each time, so that a move cut short is found
    // again where it went.
    void placeOne(Taken& t, OldListsMove& result)
    {
        const OldList& list = *t.list;
        const std::string base = fileSafeName(folder_, list.name);
        for (int n = 1;; ++n) {
            std::string name = n == 1 ? base : base + "_" + std::to_string(n);
            std::optional<ListClaim> claim = ListClaim::acquire(folder_, name, kNameWait);
            if (!claim)
                continue;  // another program saves a list of that name now
            if (const std::optional<std::string> store = storeOf(name)) {
                if (!storeHolds(old_, list, folder_ + listStoreFile(*store)))
                    continue;  // another list of that name
                name = *store;
                if (t.staged)
                    static_cast<void>(paths::removeFile(*t.staged));
            } else if (unitsOfAnother(name, list.name) || !place(*claim, t, name)) {
                continue;
            }
            if (name != list.name)
                result.renamed.emplace_back(list.name, name);
            moved_.insert(list.table);
            moved_.insert(list.info);
            ++result.moved;
            return;
        }
    }

    // The name of the store of a list of `name` in any case of its letters, when there is one.
    std::optional<std::string> storeOf(const std::string& name)
    {
        if (nameThere(folder_ + listStoreFile(name)))
            return name;
        if (const std::optional<std::string> known = names_.find(name);
            known && nameThere(folder_ + listStoreFile(*known)))
            return known;
        if (const std::optional<std::string> found = scan_.find(listStoreFile(name));
            found && nameThere(folder_ + *found))
            return listOfStoreFile(*found);
        return std::nullopt;
    }

    // Whether a units file of `name` there is another list's: under another case of its letters,
    // or under its own when the list moves under a name not its own.
    bool unitsOfAnother(const std::string& name, const std::string& own)
    {
        if (nameThere(folder_ + name + ".txt"))
            return name != own;
        const std::optional<std::string> known = names_.find(name);
        if (known && *known != name)
            return true;
        const std::optional<std::string> found = scan_.find(name + ".txt");
        return found && nameThere(folder_ + *found);
    }

    // The connection the lists' new stores are made on, one at a time attached to it: not the old
    // store's, in whose schema of two tables a list every name looked up takes the longer the more
    // lists it holds. Its own store is a scratch file of the staging folder.
    Database& copier()
    {
        if (!copier_)
            copier_ = Database::openFile(staging_->folder() + "copier.sqlite", true);
        return *copier_;
    }

    // The list's store made beside the folder; durable: on the disk when this returns.
    std::string stage(const OldList& list, bool durable)
    {
        if (!staging_)
            staging_ = listStaging(folder_);
        const std::string staged = staging_->folder() + std::to_string(++made_) + std::string(kListStoreEnding);
        try {
            Reads reads = readsOf(list);
            Database& copier = this->copier();
            AttachedFolder store(copier, staged, kNewAlias, AttachedFolder::Kind::NewStoreFile);
            prepareNewListStore(copier, kNewAlias, durable);
            Savepoint copy(copier, "klv_move");
            copier.copyRowsInto(reads.list, list.tableSql, kNewAlias, kListTable);
            copier.copyRowsInto(reads.info, list.infoSql, kNewAlias, kListInfoTable);
            copy.release();
        } catch (...) {
            if (nameThere(staged))
                static_cast<void>(paths::removeFile(staged));
            throw;
        }
        return staged;
    }

    // The stores taken in on the disk: one flush of the file system that holds them.
    void flushStaged()
    {
        for (const Taken& t : taken_) {
            if (!t.staged)
                continue;
            RegularFile store = RegularFile::open(*t.staged);
            if (!store.isOpen())
                throw FileError(store.error());
            if (::syncfs(store.fd()) != 0)
                throw FileError(fsText("@cWrite", {*t.staged}) + ": " + std::strerror(errno));
            return;
        }
    }

    // Places the list's store under `name`; false when a file of that name came meanwhile.
    bool place(ListClaim& claim, Taken& t, const std::string& name)
    {
        const OldList& list = *t.list;
        if (!t.staged)
            t.staged = stage(list, true);  // a list found under its name, and moving under another
        StagedList files{*t.staged, std::nullopt};
        try {
            // Its units file lies beside the old store under its own name; a list moved under
            // another name takes a copy.
            if (name != list.name && nameThere(folder_ + list.name + ".txt")) {
                const FileRead units = readFileBytes(folder_ + list.name + ".txt");
                if (!units.result)
                    throw FileError(units.result.error);
                files.units = staging_->folder() + std::to_string(++made_) + ".txt";
                if (const FsResult written = writeFileAtomic(*files.units, units.bytes); !written)
                    throw FileError(written.error);
            }
            const Placed placed = claim.place(name, files, false, false, names_);
            if (files.units && nameThere(*files.units))
                static_cast<void>(paths::removeFile(*files.units));
            if (placed == Placed::Done)
                t.staged.reset();
            return placed == Placed::Done;
        } catch (...) {
            if (files.units && nameThere(*files.units))
                static_cast<void>(paths::removeFile(*files.units));
            throw;
        }
    }

    Database& old_;
    std::string folder_;
    paths::FolderNames scan_;
    ListNames names_;
    std::unique_ptr<StagingFolder> staging_;
    std::optional<Database> copier_;  // closed before its staging folder goes
    std::vector<Taken> taken_;
    std::unordered_map<const OldList*, Reads> reads_;  // prepared for the batch being taken
    std::set<std::string> moved_;
    std::string failed_;
    bool unreadable_ = false;
    int made_ = 0;
};

// How often the old store is made anew when another program writes it meanwhile.
constexpr int kRestAttempts = 5;

// The old store's rest, made beside the folder: the store that takes the old one's content.
struct Rest {
    std::unique_ptr<StagingFolder> staging;
    std::string path;
    int64_t dataVersion = 0;  // the old store's, as the rest was copied from it
};

int64_t pragmaOf(Database& db, const std::string& name)
{
    Statement q = db.prepare("PRAGMA main." + name);
    return q.next() ? q.field(0).integer() : int64_t{0};
}

// The old store's tables that stay, and its indexes and triggers that do: what is no list.
struct Kept {
    struct Entry {
        std::string type, name, sql;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> tables, others;
    bool operator==(const Kept&) const = default;
};

Kept keptOf(Database& old, const std::set<std::string>& moved)
{
    Kept kept;
    Statement q = old.prepare("SELECT type, name, tbl_name, sql FROM main.sqlite_master WHERE sql IS NOT NULL "
                              "ORDER BY rowid");
    while (q.next())
        if (!moved.contains(q.field(2).text()) && !startsWithNoCase(q.field(1).text(), "sqlite_"))
            (q.field(0).text() == "table" ? kept.tables : kept.others)
                .push_back({q.field(0).text(), q.field(1).text(), q.field(3).text()});
    return kept;
}

// What is no list of the old store (and a list that could not move) copied into a fresh store,
// its rows under the old store's write lock, as one state of it; nullopt when its tables changed
// since they were made in the fresh store. The rows go over the old store's own connection,
// whose schema is read already: a second connection would read it again, and a store of many
// tables takes long to read.
std::optional<Rest> copyTheRest(Database& old, const std::string& folder, const std::set<std::string>& moved)
{
    Rest rest;
    rest.staging = listStaging(folder);
    rest.path = rest.staging->folder() + "rest.sqlite";
    const Kept kept = keptOf(old, moved);
    {
        Database fresh = Database::openFile(rest.path, true);
        fresh.exec("PRAGMA page_size = " + std::to_string(pragmaOf(old, "page_size"))
                   + "; PRAGMA user_version = " + std::to_string(pragmaOf(old, "user_version"))
                   + "; PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF");
        Transaction tx(fresh);
        for (const Kept::Entry& e : kept.tables)
            fresh.exec(e.sql);
        tx.commit();
    }
    {
        AttachedFolder attached(old, rest.path, kRestAlias, AttachedFolder::Kind::StoreFile);
        old.exec(std::string("PRAGMA ") + kRestAlias + ".journal_mode = MEMORY; PRAGMA " + kRestAlias
                 + ".synchronous = OFF");
        Transaction tx(old);
        if (!(keptOf(old, moved) == kept))
            return std::nullopt;
        for (const Kept::Entry& e : kept.tables)
            old.exec("INSERT INTO " + attached.table(e.name) + " SELECT * FROM main." + quoteIdent(e.name));
        if (old.tableExistsIn(kRestAlias, "sqlite_sequence")) {
            Statement q = old.prepare("SELECT name, seq FROM main.sqlite_sequence");
            Statement insert =
                old.prepare("INSERT INTO " + attached.table("sqlite_sequence") + " (name, seq) VALUES (:name, :seq)");
            while (q.next())
                if (!moved.contains(q.field(0).text()))
                    insert.bind("name", q.field(0).text()).bind("seq", q.field(1).integer()).run();
        }
        rest.dataVersion = pragmaOf(old, "data_version");
        tx.commit();
    }
    if (!kept.others.empty()) {
        // Indexes and triggers once the rows are in, as the old store had them.
        Database fresh = Database::openFile(rest.path);
        fresh.exec("PRAGMA synchronous = OFF");
        Transaction tx(fresh);
        for (const Kept::Entry& e : kept.others)
            fresh.exec(e.sql);
        tx.commit();
    }
    return rest;
}

// The old store made anew without the tables of the lists moved: what is no list (and a list
// that could not move) is copied into a fresh store, which then takes the old one's content as
// one write. Its cost is that of what stays, however many lists left. Another program that
// writes the old store after the copy and before the swap would lose its write: the copy is made
// again while the old store's data version shows such a write; one that keeps writing leaves the
// old store as it is (its lists, now in their own stores too, are let go at the next open).
void keepOnlyTheRest(Database& old, const std::string& folder, const std::set<std::string>& moved)
{
    for (int attempt = 1;; ++attempt) {
        std::optional<Rest> rest = copyTheRest(old, folder, moved);
        if (!rest || pragmaOf(old, "data_version") != rest->dataVersion) {
            if (attempt == kRestAttempts) {
                writeProgramLog(folder + kStoreFileName
                                + ": written by another program while its lists were "
                                  "let go; they are let go at the next open");
                return;
            }
            continue;
        }
        Database fresh = Database::openFile(rest->path);
        old.replaceContentWith(fresh);
        break;
    }
    try {
        // The room the lists held goes back to the disk.
        old.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const DbError& e) {
        writeProgramLog(folder + kStoreFileName + ": " + e.what());
    }
}

}  // namespace

OldListStore::OldListStore(const std::string& lstFolder) : folder_(paths::withTrailingSlash(lstFolder))
{
    if (paths::fileExists(folder_ + kStoreFileName))
        store_ = std::make_unique<Database>(folder_);
}

OldListStore::~OldListStore() = default;

bool OldListStore::hasLists() { return store_ && !oldLists(*store_, true).empty(); }

bool hasOldLists(const std::string& lstFolder) { return OldListStore(lstFolder).hasLists(); }

OldListsMove moveOldLists(const std::string& lstFolder, const std::function<void(size_t, size_t)>& progress,
                          std::chrono::milliseconds stall)
{
    OldListStore old(lstFolder);
    return moveOldLists(old, progress, stall);
}

OldListsMove moveOldLists(OldListStore& store, const std::function<void(size_t, size_t)>& progress,
                          std::chrono::milliseconds stall)
{
    OldListsMove result;
    const std::string& folder = store.folder();
    if (!store.store())
        return result;
    FileLock oneMover = takeMoveLock(listOwnFolder(folder) + kMoveLock, progress, stall);
    recoverAbandonedClaims(folder);
    // Read again under the lock: another program may have moved them meanwhile.
    Database& old = *store.store();
    std::vector<OldList> lists = oldLists(old);
    putInLookupOrder(lists);
    result.found = lists.size();
    if (lists.empty())
        return result;
    const auto report = [&](size_t done) {
        // Another program that opens the site meanwhile shows this progress.
        oneMover.writeNote("moving " + std::to_string(done) + " " + std::to_string(lists.size()) + "\n");
        if (progress)
            progress(done, lists.size());
    };
    report(0);
    Mover mover(old, folder);
    bool unreadable = false;
    size_t done = 0;
    const auto placeTaken = [&] {
        try {
            mover.placeTaken(result, [&](const OldList&) { report(++done); });
        } catch (const std::exception& e) {
            throw FileError(listText("@cMoveStopped", {mover.failed(), e.what()}));
        }
    };
    for (size_t i = 0; i < lists.size(); ++i) {
        const OldList& list = lists[i];
        if (mover.waiting() == 0)
            mover.prepareReads(&list, std::min(kBatch, lists.size() - i));
        try {
            mover.take(list);
        } catch (const DbError& e) {
            if (!listUnreadable(e))
                throw FileError(listText("@cMoveStopped", {list.name, e.what()}));
            result.errors.push_back(list.name + ": " + e.what());
            unreadable = true;
            report(++done);
        } catch (const std::exception& e) {
            throw FileError(listText("@cMoveStopped", {list.name, e.what()}));
        }
        if (mover.waiting() >= kBatch)
            placeTaken();
    }
    placeTaken();
    // Every list's store and name on the disk before the old store lets its tables go.
    syncFolder(folder);
    if (!unreadable && !mover.unreadable() && !mover.movedTables().empty())
        keepOnlyTheRest(old, folder, mover.movedTables());
    if (result.moved > 0)
        savedLists(folder);  // the index of what the windows show, made while the move is shown
    return result;
}

}  // namespace klv::lists
