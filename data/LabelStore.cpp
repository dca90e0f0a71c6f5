/*
 * Keeps the labels of runs in an SQLite database, one row per run, and moves them to and from CSV.
 * Open attaches the file: it checks it, brings its schema up to date and prepares the three
 * statements that later calls share. A damaged file is moved aside and replaced, and one that
 * cannot be written is opened for reading alone. Change and Import both work inside one
 * transaction, going through Begin, Lookup, Write and Commit, so a failure leaves the labels as
 * they were. Times of change decide which of two versions of a label wins.
 */
#include "data/LabelStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "data/FileSystem.h"

namespace vt {

namespace {

namespace fs = std::filesystem;

// Through char8_t the path is taken as UTF-8 on each system; from a plain string Windows would
// read it in its own code page.
fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8Of(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The form with an error code does not throw; a path that cannot be examined counts as absent.
bool Exists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

// The schema, a step per version: a database of version N takes the steps
// after it, a new one all of them, so that the two end alike.
constexpr const char* kSchemaSteps[LabelStore::kSchemaVersion] = {
    // 1: the runs' labels, found by fingerprint and told apart by identity
    // (an index of the identities would hold every one of them twice).
    "CREATE TABLE label ("
    " id INTEGER PRIMARY KEY,"
    " fingerprint INTEGER NOT NULL,"
    " identity BLOB NOT NULL,"
    " athlete TEXT NOT NULL DEFAULT '',"
    " event TEXT NOT NULL DEFAULT '',"
    " note TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX label_fingerprint ON label (fingerprint);",
    // 2: when each label last changed, for imports to keep the newer one.
    // Labels from before are taken as changed when they are first seen so.
    "ALTER TABLE label ADD COLUMN changed_at INTEGER NOT NULL DEFAULT 0;"
    "UPDATE label SET changed_at = ?1;",
};

// The fingerprint narrows the search through its index, and the identity decides, since two runs
// may share a fingerprint. Lookup reads the columns by their position here.
constexpr const char* kFindSql =
    "SELECT id, athlete, event, note, changed_at FROM label WHERE fingerprint = ?1 AND identity = ?2";
constexpr const char* kInsertSql =
    "INSERT INTO label (fingerprint, identity, athlete, event, note, changed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
// A row keeps its fingerprint and identity for good; only the texts and the time change. The
// numbering differs from the insert's, and Write binds to match.
constexpr const char* kUpdateSql = "UPDATE label SET athlete = ?1, event = ?2, note = ?3, changed_at = ?4 WHERE id = ?5";

// The copies beside the database: STEM-DAY.KIND.EXT for STEM.EXT.
struct SideNames {
    fs::path folder;
    std::string stem, extension;

    explicit SideNames(const std::string& path)
    {
        // For data/runs.db the folder is data, the stem runs and the extension .db, with its dot.
        const fs::path p = PathOf(path);
        folder = p.parent_path();
        stem = Utf8Of(p.stem());
        extension = Utf8Of(p.extension());
    }
    // With stem runs and extension .db, the day 2027-01-03 and the kind "backup" give
    // runs-2027-01-03.backup.db; number 2 of kind "damaged" gives runs-2027-01-03-2.damaged.db.
    std::string Name(const std::string& day, const char* kind, int number = 1) const
    {
        // Appended piece by piece: GCC 12 at -O3 takes the chain of "+" for
        // overlapping copies.
        std::string name = stem;
        name += '-';
        name += day;
        if (number > 1) {
            name += '-';
            name += std::to_string(number);
        }
        name += '.';
        name += kind;
        name += extension;
        return name;
    }
    // Whether a name is one of Name(some day, kind), one a day.
    bool IsDaily(const std::string& name, const char* kind) const
    {
        const std::string tail = std::string(".") + kind + extension;
        const std::size_t day = stem.size() + 1;
        // The exact length is tested first, so the ten characters read below are there. For
        // runs-2027-01-03.backup.db it is 5 + 10 + 10 = 25; a numbered name or one ending in .part
        // fails here.
        if (name.size() != day + 10 + tail.size() || !name.starts_with(stem + "-") || !name.ends_with(tail))
            return false;
        for (std::size_t i = 0; i < 10; ++i) {
            const char c = name[day + i];
            // Positions 4 and 7 must be hyphens and the other eight digits. Only the shape is
            // tested, not whether the day exists.
            if (i == 4 || i == 7 ? c != '-' : c < '0' || c > '9')
                return false;
        }
        return true;
    }
};

// The files SQLite keeps beside a database.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

void RemoveWithCompanions(const fs::path& path)
{
    // A file that is not there is no error to fs::remove, and other failures are passed over: this
    // clears up as far as it can.
    std::error_code ec;
    fs::remove(path, ec);
    for (const char* companion : kCompanions)
        fs::remove(fs::path(path).concat(companion), ec);
}

// A URI that opens a database for reading alone with no log beside it: in
// a folder that cannot be written, SQLite cannot make the shared-memory file
// that reading a write-ahead log needs, so a database whose log is empty
// is read as the file it is.
std::string ImmutableUri(const std::string& path)
{
    std::error_code ec;
    std::string absolute = Utf8Of(fs::absolute(PathOf(path), ec));
    if (ec)
        absolute = path;
    std::replace(absolute.begin(), absolute.end(), '\\', '/');
    std::string uri = absolute.starts_with('/') ? "file://" : "file:///";
    for (unsigned char c : absolute) {
        // Everything else is escaped byte by byte. A question mark or hash in a folder's name
        // would otherwise end the path early, and é becomes %C3%A9.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           std::string_view("-._~/:").find(char(c)) != std::string_view::npos;
        if (plain) {
            uri += char(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", unsigned(c));
            uri += escaped;
        }
    }
    // Told that the file is immutable, SQLite takes no locks and looks for no changes, which is
    // why Attach uses this only for reading.
    return uri + "?immutable=1";
}

// Owns one prepared statement for a scope and remembers the code of its last call, so a loop over
// Step can be followed by a single look at Code.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : m_code(sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr)) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(m_statement); }
    int Code() const { return m_code; }
    sqlite3_stmt* Get() const { return m_statement; }
    // SQLITE_ROW, SQLITE_DONE or the failure.
    int Step() { return m_code = sqlite3_step(m_statement); }

private:
    // Must stay declared before m_code: members are set up in this order, and preparing the
    // statement, which yields m_code, fills this pointer. The other way round, the null here would
    // overwrite it.
    sqlite3_stmt* m_statement = nullptr;
    int m_code;
};

// Leaves a prepared statement ready for its next use, whatever happened.
struct Resetting {
    sqlite3_stmt* statement;
    ~Resetting()
    {
        // A statement stepped but not reset can hold its read open. Clearing the bindings also
        // drops the pointer to a key's bytes that Lookup and Write bind without a copy.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

std::string_view ColumnText(sqlite3_stmt* statement, int column)
{
    // The text is fetched before its length, so that the length is the one of the UTF-8 form. The
    // view points into SQLite's memory and ends with the next step, reset or finalize: copy it to
    // keep it.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text == nullptr ? std::string_view() : std::string_view(text, std::size_t(sqlite3_column_bytes(statement, column)));
}

std::span<const std::uint8_t> ColumnBlob(sqlite3_stmt* statement, int column)
{
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
    // SQLite gives a null pointer for an empty blob as well as for NULL; both become an empty
    // span.
    return bytes == nullptr ? std::span<const std::uint8_t>()
                            : std::span<const std::uint8_t>(bytes, std::size_t(sqlite3_column_bytes(statement, column)));
}

void BindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    // The length is given in bytes, so the text needs no terminating zero. TRANSIENT makes SQLite
    // take its own copy.
    sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

bool IsDamage(int code)
{
    // The low byte of an extended code is its primary one: 267, a special case of corruption, is
    // 256 + 11, and 11 is SQLITE_CORRUPT.
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A busy database or no memory says nothing of the file: reading it alone
// would not help.
bool IsPassing(int code)
{
    const int primary = code & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM;
}

// What went wrong, in words for the user.
std::string ProblemOf(sqlite3* db, int code)
{
    switch (code & 0xFF) {
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_READONLY: return "it is read-only";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "another program kept it busy for over " + std::to_string(LabelStore::kBusyWait.count() / 1000) + " seconds";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "it is damaged";
    default: break;
    }
    // sqlite3_errmsg tells of the latest call on the connection, so this has to run before another
    // call is made on it.
    std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
#ifndef _WIN32
    // Where SQLite only says "disk I/O error", the system says which.
    if (db != nullptr && sqlite3_system_errno(db) != 0)
        text += " (" + ErrnoText(sqlite3_system_errno(db)) + ")";
#endif
    return text;
}

}  // namespace

struct LabelStore::Attempt {
    // The result steers Open: Damaged has the file moved aside and a new one made, Unwritable
    // leads to a try at reading alone, and Refused ends the opening with the file left where it
    // is.
    enum Result { Ok, Damaged, Unwritable, Refused } result = Ok;
    std::string why;
};

LabelTime LabelStore::Now()
{
    using namespace std::chrono;
    // Milliseconds since 1970 in UTC, the unit in which changed_at is stored and compared.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

LabelStore::LabelStore(std::string path, Clock clock) : m_path(std::move(path)), m_clock(std::move(clock)) {}

LabelStore::~LabelStore() { Detach(); }

void LabelStore::Detach()
{
    // The statements go first: sqlite3_close refuses to close a connection that still has some.
    // Null pointers are accepted by both calls, so detaching twice, or after half an attach, does
    // no harm.
    for (sqlite3_stmt** statement : {&m_find, &m_insert, &m_update}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close(m_db);
    m_db = nullptr;
}

std::string LabelStore::Problem(int code) const { return ProblemOf(m_db, code); }

std::string LabelStore::RefusedChange(const std::string& reason) const
{
    return "Cannot keep the change in \"" + m_path + "\": " + reason + ". The label is as it was.";
}

bool LabelStore::Execute(const char* sql, std::string& error)
{
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (code == SQLITE_OK)
        return true;
    error = Problem(code);
    return false;
}

// IMMEDIATE: a transaction that will write takes the write lock at once,
// where the busy wait applies; one that took it only on its first write
// could find another writer had changed what it read, and fail.
bool LabelStore::Begin(std::string& error) { return Execute("BEGIN IMMEDIATE", error); }

bool LabelStore::Commit(std::string& error)
{
    if (Execute("COMMIT", error))
        return true;
    // A COMMIT that failed can leave the transaction open, and with it the write lock. `error`
    // already holds the reason and is not touched by the rollback.
    Rollback();
    return false;
}

void LabelStore::Rollback()
{
    // Autocommit is off only inside a transaction. SQLite ends one by itself on some errors, such
    // as a full disk, and callers may roll back after Commit already did; in both cases nothing is
    // left to do.
    if (sqlite3_get_autocommit(m_db) == 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

LabelStore::Attempt LabelStore::Attach(bool writable)
{
    // Attaching again starts from nothing, as when Open tries a second time after a failure.
    Detach();
    const auto failed = [this](int code, Attempt::Result otherwise = Attempt::Unwritable) {
        Attempt attempt;
        // Damage and passing trouble are recognised by the code alone; for what remains, the
        // caller says what it means at that point.
        attempt.result = IsDamage(code) ? Attempt::Damaged : IsPassing(code) ? Attempt::Refused : otherwise;
        attempt.why = Problem(code);
        return attempt;
    };
    std::string name = m_path;
    // The connection does without a lock of its own, so two threads must not use the store at the
    // same time.
    int flags = SQLITE_OPEN_NOMUTEX;
    if (writable) {
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    } else {
        flags |= SQLITE_OPEN_READONLY;
        std::error_code ec;
        // A log that is missing or empty holds no changes the database lacks, so the file can be
        // read by itself. With a log that has content, the normal opening is needed to see them.
        const auto log = fs::file_size(PathOf(m_path + "-wal"), ec);
        if (ec || log == 0) {
            name = ImmutableUri(m_path);
            flags |= SQLITE_OPEN_URI;
        }
    }
    // SQLite usually gives a connection even when opening fails; `failed` reads its message, and
    // Detach closes it later.
    if (const int code = sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr); code != SQLITE_OK)
        return failed(code);
    // Set before the first statement, so that the check below also waits for another program
    // instead of failing at once.
    sqlite3_busy_timeout(m_db, int(kBusyWait.count()));
    // Asked for writing, SQLite may still open a protected file for reading and report success, so
    // the outcome has to be looked up.
    if (writable && sqlite3_db_readonly(m_db, "main") == 1)
        return {Attempt::Unwritable, "the file or its folder is read-only"};

    // Only read until the file is known to be a sound one of ours: a file
    // set aside, or one of a later version, stays as it was found.
    {
        Statement check(m_db, "PRAGMA quick_check");
        if (check.Code() != SQLITE_OK)
            return failed(check.Code());
        std::vector<std::string> findings;
        // Each finding is copied into a string here, since the view from ColumnText ends with the
        // next step.
        while (check.Step() == SQLITE_ROW)
            findings.emplace_back(ColumnText(check.Get(), 0));
        if (check.Code() != SQLITE_DONE)
            return failed(check.Code());
        // A sound file gives exactly one row, "ok". Anything else counts as damage, and the first
        // finding is told to the user.
        if (findings != std::vector<std::string>{"ok"})
            return {Attempt::Damaged, "its check found " + (findings.empty() ? std::string("nothing") : findings[0])};
    }
    int version = 0;
    if (Attempt refused = CheckVersion(version); refused.result != Attempt::Ok)
        return refused;
    // Bringing the schema up to date needs writing, so a database open for reading has to be of
    // this very version already.
    if (!writable && version != kSchemaVersion)
        return {Attempt::Refused, version == 0 ? "it is empty, and cannot be made where it lies"
                                               : "it is of an earlier kind, and cannot be brought up to date where it lies"};

    std::string error;
    if (writable) {
        {
            Statement journal(m_db, "PRAGMA journal_mode=WAL");
            if (journal.Code() != SQLITE_OK || journal.Step() != SQLITE_ROW)
                return failed(journal.Code());
            if (ColumnText(journal.Get(), 0) != "wal")
                return {Attempt::Unwritable, "its folder does not allow a write-ahead log"};
        }
        // This setting belongs to the connection and not to the file, so it is made at each
        // attach. With a write-ahead log, FULL syncs the log at every commit.
        if (const int code = sqlite3_exec(m_db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr); code != SQLITE_OK)
            return failed(code);

        if (!Begin(error))
            return failed(sqlite3_errcode(m_db));
        // Again inside the transaction: another program may have brought
        // the file up to date since.
        if (Attempt refused = CheckVersion(version); refused.result != Attempt::Ok)
            return Rollback(), refused;
        // kSchemaSteps[n] leads from version n to n + 1: a database of version 1 starts at the
        // second step, a new one of version 0 at the first, and an up-to-date one runs none.
        for (int step = version; step < kSchemaVersion; ++step) {
            // A step may be several statements; a parameter is the time.
            const char* rest = kSchemaSteps[step];
            int code = SQLITE_OK;
            // SQLite compiles one statement at a time and points `tail` at what follows, so a
            // step's text is worked through until nothing is left.
            while (code == SQLITE_OK && rest != nullptr && *rest != '\0') {
                sqlite3_stmt* statement = nullptr;
                const char* tail = nullptr;
                code = sqlite3_prepare_v2(m_db, rest, -1, &statement, &tail);
                // Text that holds no statement, such as a trailing blank, compiles without error
                // to a null pointer and is passed over.
                if (code == SQLITE_OK && statement != nullptr) {
                    if (sqlite3_bind_parameter_count(statement) > 0)
                        sqlite3_bind_int64(statement, 1, m_clock());
                    code = sqlite3_step(statement);
                    code = code == SQLITE_DONE || code == SQLITE_ROW ? SQLITE_OK : code;
                }
                sqlite3_finalize(statement);
                rest = tail;
            }
            if (code != SQLITE_OK) {
                // An error of SQL is a table of another shape under an
                // earlier version's number.
                const Attempt attempt =
                    failed(code, (code & 0xFF) == SQLITE_ERROR ? Attempt::Damaged : Attempt::Unwritable);
                // Only after `failed` has fetched the message, which the ROLLBACK would replace.
                Rollback();
                return attempt;
            }
        }
        if (version != kSchemaVersion) {
            const std::string set = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
            if (!Execute(set.c_str(), error))
                return Rollback(), failed(sqlite3_errcode(m_db));
        }
        if (!Commit(error))
            return failed(sqlite3_errcode(m_db));
    }
    // Comes after the steps because the statements can be compiled only once the table and all its
    // columns exist.
    if (!Prepare(error))
        return {Attempt::Damaged, error};
    return {};
}

LabelStore::Attempt LabelStore::CheckVersion(int& version)
{
    // One SELECT gives both numbers, so they describe the same state of the file even if another
    // program is writing.
    Statement read(m_db, "SELECT (SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_master)");
    if (read.Code() != SQLITE_OK || read.Step() != SQLITE_ROW)
        return {IsDamage(read.Code()) ? Attempt::Damaged : Attempt::Unwritable, Problem(read.Code())};
    version = sqlite3_column_int(read.Get(), 0);
    const int tables = sqlite3_column_int(read.Get(), 1);
    // Refused and not damaged, so that a newer program's labels are neither changed nor moved
    // aside.
    if (version > kSchemaVersion)
        return {Attempt::Refused, "it was made by a later version of the program (its schema is " +
                                      std::to_string(version) + ", this program's " + std::to_string(kSchemaVersion) +
                                      ")"};
    // A new file has version 0 and no tables. Version 0 with tables means something else made
    // them.
    if (version == 0 && tables != 0)
        return {Attempt::Damaged, "it holds something other than labels"};
    return {};
}

bool LabelStore::Prepare(std::string& error)
{
    // The statements stay with the store until Detach. If one fails, those prepared before it are
    // left for Detach to finalize.
    for (const auto& [statement, sql] : {std::pair{&m_find, kFindSql}, std::pair{&m_insert, kInsertSql},
                                         std::pair{&m_update, kUpdateSql}}) {
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) != SQLITE_OK) {
            error = std::string("its tables are not a label database's (") + sqlite3_errmsg(m_db) + ")";
            return false;
        }
    }
    return true;
}

namespace {

// Moves a damaged database and its log aside, as STEM-DAY.damaged.EXT (or
// -2, -3, ... of the day), never over an earlier one; the shared memory
// file is made anew from the log. `kept` is the new name.
bool SetAside(const std::string& path, const std::string& day, std::string& kept, std::string& error)
{
    const SideNames names(path);
    fs::path target;
    for (int n = 1;; ++n) {
        // A leftover log under the candidate name also rules it out: the renames below could
        // overwrite it, or a stray log could end up beside this database.
        target = names.folder / PathOf(names.Name(day, "damaged", n));
        if (!Exists(target) && !Exists(fs::path(target).concat("-wal")))
            break;
    }
    std::error_code ec;
    // The database goes first; if it cannot be moved, the function stops with the other files
    // still in place.
    fs::rename(PathOf(path), target, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    // The log may hold changes not yet in the database, so it must move along under the matching
    // name. Left behind, it would lie beside the new database that takes the old path. These files
    // are often absent, so errors are not looked at.
    fs::rename(PathOf(path + "-wal"), fs::path(target).concat("-wal"), ec);
    fs::rename(PathOf(path + "-journal"), fs::path(target).concat("-journal"), ec);
    fs::remove(PathOf(path + "-shm"), ec);
    kept = Utf8Of(target);
    return true;
}

}  // namespace

LabelStore::Opened LabelStore::Open(const std::string& path, Clock clock)
{
    Opened opened;
    // Each failed opening leaves through here: dropping the store closes its connection, and the
    // caller gets an error without a store.
    const auto cannot = [&](const std::string& why) {
        opened.store.reset();
        opened.error = "Cannot open the labels' database \"" + path + "\": " + why + ".";
        return std::move(opened);
    };
    if (path.empty())
        return cannot("no folder for it is known");
    std::error_code ec;
    const fs::path folder = PathOf(path).parent_path();
    // A path without a folder means the current directory, and there is nothing to make.
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        if (fs::create_directories(folder, ec); ec)
            return cannot("its folder cannot be made (" + ec.message() + ")");
#ifndef _WIN32
        // What it holds is the user's: others have no need to read it.
        fs::permissions(folder, fs::perms::owner_all, ec);
#endif
    }

    opened.store.reset(new LabelStore(path, std::move(clock)));
    LabelStore& store = *opened.store;
    const Attempt first = store.Attach(true);
    switch (first.result) {
    case Attempt::Ok: return opened;
    case Attempt::Refused: return cannot(first.why);
    case Attempt::Damaged: {
        // The connection has to be closed before the files are renamed, which Windows refuses for
        // a file that is open.
        store.Detach();
        std::string kept, error;
        if (!SetAside(path, LocalDateText(store.m_clock()), kept, error))
            return cannot(first.why + ", and it cannot be moved aside (" + error + ")");
        // The path is free now, so this attach makes a new database and runs all the steps of the
        // schema.
        const Attempt again = store.Attach(true);
        if (again.result != Attempt::Ok)
            return cannot(again.why);
        opened.notice = "The labels' database \"" + path + "\" could not be read (" + first.why +
                        "): it is kept as \"" + kept + "\", and a new one was made.";
        return opened;
    }
    case Attempt::Unwritable: break;
    }
    // Where no file exists there are no labels to read, and the reason it could not be made is the
    // one to tell.
    if (!Exists(PathOf(path)))
        return cannot(first.why);
    const Attempt reading = store.Attach(false);
    // The first reason is given here too, as it explains why the database could not be opened
    // normally.
    if (reading.result != Attempt::Ok)
        return cannot(first.why);
    // From here on Change and Import refuse with this reason, while reading and exporting go on.
    store.m_readOnly = true;
    store.m_readOnlyReason = first.why;
    opened.notice = "The labels in \"" + path + "\" can be read but not changed: " + first.why + ".";
    return opened;
}

bool LabelStore::ReadAll(LabelTable& table, std::string& error)
{
    table = LabelTable();
    // A cleared label keeps its row with three empty texts, for the sake of its time; such rows
    // are left out here.
    Statement all(m_db, "SELECT fingerprint, identity, athlete, event, note, changed_at FROM label"
                        " WHERE athlete <> '' OR event <> '' OR note <> ''");
    if (all.Code() != SQLITE_OK) {
        error = "Cannot read the labels in \"" + m_path + "\": " + Problem(all.Code()) + ".";
        return false;
    }
    sqlite3_stmt* row = all.Get();
    while (all.Step() == SQLITE_ROW) {
        // A row no label could have become (the database changed by another
        // program) is passed over.
        table.Add(std::uint64_t(sqlite3_column_int64(row, 0)), ColumnBlob(row, 1), ColumnText(row, 2),
                  ColumnText(row, 3), ColumnText(row, 4), sqlite3_column_int64(row, 5));
    }
    // The loop ends on anything but a row, so only DONE shows that all were read. On a failure the
    // half-filled table is thrown away.
    if (all.Code() != SQLITE_DONE) {
        error = "Cannot read the labels in \"" + m_path + "\": " + Problem(all.Code()) + ".";
        table = LabelTable();
        return false;
    }
    table.Finish();
    return true;
}

// Finds a run's row. True with `row` 0 means the run has none, and `label` is then left as it
// came; false means the read failed. Real rows are numbered by SQLite from 1, so 0 is free for
// this.
bool LabelStore::Lookup(const RunKey& key, std::int64_t& row, StoredLabel& label, std::string& error)
{
    const Resetting reset{m_find};
    // SQLite's integers are signed: a fingerprint with its top bit set is stored as a negative
    // number, and ReadAll turns it back. The conversion must be the same in Write, or the row
    // would not be found.
    sqlite3_bind_int64(m_find, 1, std::int64_t(key.fingerprint));
    // Bound without a copy: the key outlives this call, and `reset` drops the pointer on each way
    // out.
    sqlite3_bind_blob(m_find, 2, key.identity.data(), int(key.identity.size()), SQLITE_STATIC);
    const int code = sqlite3_step(m_find);
    if (code == SQLITE_DONE) {
        row = 0;
        return true;
    }
    if (code != SQLITE_ROW) {
        error = Problem(code);
        return false;
    }
    row = sqlite3_column_int64(m_find, 0);
    // Copied into strings, as `reset` makes the views invalid when the function returns.
    label.label = {std::string(ColumnText(m_find, 1)), std::string(ColumnText(m_find, 2)),
                   std::string(ColumnText(m_find, 3))};
    label.changedAt = sqlite3_column_int64(m_find, 4);
    return true;
}

// Inserts when `row` is 0 and otherwise updates that row. `row` must come from a Lookup in the
// same transaction; else another program could have added or changed the run in between.
bool LabelStore::Write(const RunKey& key, std::int64_t row, const StoredLabel& label, std::string& error)
{
    sqlite3_stmt* statement = row == 0 ? m_insert : m_update;
    const Resetting reset{statement};
    if (row == 0) {
        sqlite3_bind_int64(statement, 1, std::int64_t(key.fingerprint));
        sqlite3_bind_blob(statement, 2, key.identity.data(), int(key.identity.size()), SQLITE_STATIC);
        BindText(statement, 3, label.label.athlete);
        BindText(statement, 4, label.label.event);
        BindText(statement, 5, label.label.note);
        sqlite3_bind_int64(statement, 6, label.changedAt);
    } else {
        BindText(statement, 1, label.label.athlete);
        BindText(statement, 2, label.label.event);
        BindText(statement, 3, label.label.note);
        sqlite3_bind_int64(statement, 4, label.changedAt);
        sqlite3_bind_int64(statement, 5, row);
    }
    const int code = sqlite3_step(statement);
    if (code == SQLITE_DONE)
        return true;
    error = Problem(code);
    return false;
}

bool LabelStore::Find(const RunKey& key, std::optional<StoredLabel>& found, std::string& error)
{
    found.reset();
    std::int64_t row = 0;
    StoredLabel label;
    if (!Lookup(key, row, label, error)) {
        error = "Cannot read the labels in \"" + m_path + "\": " + error + ".";
        return false;
    }
    // A row whose texts are all empty is reported like a run without a label.
    if (row != 0 && !label.label.Empty())
        found = std::move(label);
    return true;
}

bool LabelStore::Change(const RunKey& key, const LabelChange& change, std::string& error)
{
    if (m_readOnly) {
        error = RefusedChange(m_readOnlyReason);
        return false;
    }
    // The texts are cleaned before the transaction begins, so a refused text neither takes the
    // write lock nor touches the database.
    LabelChange clean;
    const auto cleaned = [&error](const std::optional<std::string>& text, LabelField field,
                                  std::optional<std::string>& out) {
        // A field that was not given stays absent and passes; a given one is cleaned into a new
        // string, even when the result is empty, because empty means clearing that text.
        return !text || CleanLabelText(field, *text, out.emplace(), error);
    };
    if (!cleaned(change.athlete, LabelField::Athlete, clean.athlete) ||
        !cleaned(change.event, LabelField::Event, clean.event) || !cleaned(change.note, LabelField::Note, clean.note))
        return false;

    std::string reason;
    if (!Begin(reason)) {
        error = RefusedChange(reason);
        return false;
    }
    std::int64_t row = 0;
    StoredLabel label;
    if (!Lookup(key, row, label, reason)) {
        Rollback();
        error = RefusedChange(reason);
        return false;
    }
    StoredLabel next = label;
    // Only the given fields replace what is held: a change of the note alone keeps the athlete and
    // the event.
    for (auto [given, held] : {std::pair{&clean.athlete, &next.label.athlete}, std::pair{&clean.event, &next.label.event},
                               std::pair{&clean.note, &next.label.note}}) {
        if (*given)
            *held = **given;
    }
    // Nothing is written when the label would stay the same or an absent one would stay empty. A
    // newer time without a change would make this copy win over a real change from elsewhere.
    if ((row != 0 && next.label == label.label) || (row == 0 && next.label.Empty())) {
        Rollback();
        return true;
    }
    // The time moves forward even if the clock was set back: held 5000 with the clock at 4000
    // gives 5001, with the clock at 9000 it gives 9000. An earlier export of this label thus stays
    // older than the label.
    next.changedAt = row == 0 ? m_clock() : std::max(m_clock(), label.changedAt + 1);
    if (!Write(key, row, next, reason) || !Commit(reason)) {
        Rollback();
        error = RefusedChange(reason);
        return false;
    }
    return true;
}

bool LabelStore::ExportCsv(const std::string& path, std::size_t& count, std::string& error)
{
    std::string text;
    // The whole text is made before the file is touched, so a failed read leaves an existing
    // export alone.
    if (!CsvText(text, count, error))
        return false;
    return WriteFileWhole(
        path, [&text](std::FILE* file) { return std::fwrite(text.data(), 1, text.size(), file) == text.size(); },
        error);
}

bool LabelStore::CsvText(std::string& text, std::size_t& count, std::string& error)
{
    count = 0;
    text = kLabelCsvHeading;
    // Unlike ReadAll this takes cleared labels too, so that an import elsewhere learns of the
    // clearing. The order by identity gives equal databases equal files.
    Statement all(m_db, "SELECT identity, athlete, event, note, changed_at FROM label ORDER BY identity");
    if (all.Code() == SQLITE_OK) {
        sqlite3_stmt* row = all.Get();
        while (all.Step() == SQLITE_ROW) {
            const RunLabel label{std::string(ColumnText(row, 1)), std::string(ColumnText(row, 2)),
                                 std::string(ColumnText(row, 3))};
            AppendLabelCsvLine(text, ColumnBlob(row, 0), label, sqlite3_column_int64(row, 4));
            ++count;
        }
    }
    // Covers a statement that could not be prepared as well as rows that broke off, since neither
    // leaves DONE as the last code.
    if (all.Code() != SQLITE_DONE) {
        error = "Cannot read the labels in \"" + m_path + "\": " + Problem(all.Code()) + ".";
        count = 0;
        text.clear();
        return false;
    }
    return true;
}

bool LabelStore::ImportCsv(const std::string& path, ImportCounts& counts, std::string& error)
{
    counts = {};
    std::string reason;
    std::FILE* file = OpenFileForReading(path, reason);
    if (file == nullptr) {
        error = "Cannot read \"" + path + "\": " + reason + ".";
        return false;
    }
    std::string text;
    char buffer[1 << 16];
    // fread gives 0 both at the end and on a failure; ferror tells them apart, and has to be asked
    // before the file is closed.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "Cannot read \"" + path + "\".";
        return false;
    }
    std::vector<LabelLine> lines;
    if (!ParseLabelCsv(text, lines, reason)) {
        // No period is added after the reason, because ParseLabelCsv ends it with one.
        error = "Cannot import \"" + path + "\": " + reason + " Nothing was imported.";
        return false;
    }
    return Import(lines, counts, error);
}

bool LabelStore::Import(const std::vector<LabelLine>& lines, ImportCounts& counts, std::string& error)
{
    counts = {};
    const auto refuse = [&](const std::string& reason) {
        error = "Cannot import the labels into \"" + m_path + "\": " + reason + ". Nothing was imported.";
        counts = {};
        return false;
    };
    if (m_readOnly)
        return refuse(m_readOnlyReason);
    std::string reason;
    if (!Begin(reason))
        return refuse(reason);
    // Counted apart and handed over only after the commit, so the caller does not see numbers for
    // rows that were rolled back.
    ImportCounts made;
    for (const LabelLine& line : lines) {
        const RunKey key = RunKey::Of(line.identity);
        std::int64_t row = 0;
        StoredLabel held;
        // Reads within the transaction, so a run that stands twice in the file finds its own first
        // line here, and the later time wins.
        if (!Lookup(key, row, held, reason))
            return Rollback(), refuse(reason);
        // On equal times the held label stays: held at 2000, a line of 2000 is kept out and one of
        // 2001 replaces it. Importing the same file twice therefore changes nothing the second
        // time.
        if (row != 0 && held.changedAt >= line.changedAt) {
            ++made.kept;
            continue;
        }
        // The line's own time is stored, not the present one, so that later comparisons still go
        // by when the label was really changed.
        if (!Write(key, row, {line.label, line.changedAt}, reason))
            return Rollback(), refuse(reason);
        ++(row == 0 ? made.added : made.changed);
    }
    if (!Commit(reason))
        return refuse(reason);
    counts = made;
    return true;
}

// Makes at most one copy for a day, then deletes older copies. Call it as often as wanted: when
// the day's copy exists, only the deleting is left to do.
bool LabelStore::KeepDailyCopy(std::string& error)
{
    const SideNames names(m_path);
    const fs::path target = names.folder / PathOf(names.Name(LocalDateText(m_clock()), "backup"));
    const auto cannot = [&](const std::string& reason) {
        error = "Cannot copy the labels' database to \"" + Utf8Of(target) + "\": " + reason + ".";
        return false;
    };
    if (!Exists(target)) {
        // Made under another name and renamed once whole, so that a copy cut
        // short (a full disk, the program's end) is never taken for one.
        const fs::path part = fs::path(target).concat(".part");
        // A part left by a copy that was cut short is removed first, with its companions, so the
        // new one starts from an empty file.
        RemoveWithCompanions(part);
        sqlite3* copy = nullptr;
        int code = sqlite3_open_v2(Utf8Of(part).c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (code == SQLITE_OK) {
            // The destination comes first. SQLite's backup reads through the open connection, so
            // changes still in the write-ahead log are copied too, which copying the file alone
            // would miss.
            sqlite3_backup* backup = sqlite3_backup_init(copy, "main", m_db, "main");
            if (backup == nullptr) {
                code = sqlite3_errcode(copy);
            } else {
                // A writer elsewhere may hold the database for a moment.
                const auto until = std::chrono::steady_clock::now() + kBusyWait;
                // -1 asks for all remaining pages in one step. Busy and locked are the two results
                // after which the step may be tried again; others end the loop.
                while ((code = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || code == SQLITE_LOCKED) {
                    if (std::chrono::steady_clock::now() > until)
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                sqlite3_backup_finish(backup);
                // DONE only says that the pages were copied; finishing can still bring an error,
                // which is then found on the copy's connection.
                code = code == SQLITE_DONE ? sqlite3_errcode(copy) : code;
            }
        }
        // Taken before the close below, since the message belongs to the connection.
        const std::string reason = code == SQLITE_OK ? std::string() : ProblemOf(copy, code);
        // Closed on success and failure alike, and before the rename or removal, which Windows
        // would refuse for an open file.
        sqlite3_close(copy);
        if (code != SQLITE_OK) {
            RemoveWithCompanions(part);
            return cannot(reason);
        }
        std::error_code ec;
        // Both names lie in one folder, so this is a plain rename and the finished copy appears in
        // one move.
        fs::rename(part, target, ec);
        if (ec) {
            RemoveWithCompanions(part);
            return cannot(ec.message());
        }
    }

    std::vector<std::string> copies;
    std::error_code ec;
    for (fs::directory_iterator it(names.folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = Utf8Of(it->path().filename());
        // Only names of the exact daily shape are gathered, so a database set aside as damaged or
        // a file of the user's is not deleted below.
        if (names.IsDaily(name, "backup"))
            copies.push_back(name);
    }
    constexpr std::size_t kKept = 3;
    // Days written as year, month and day sort as text in order of time, so descending puts the
    // newest first. With copies of the 5th, 4th, 2nd and 1st, the one at index 3, the 1st, goes.
    // Three copies stay, however many days lie between them.
    std::sort(copies.begin(), copies.end(), std::greater<>());
    for (std::size_t i = kKept; i < copies.size(); ++i)
        RemoveWithCompanions(names.folder / PathOf(copies[i]));
    // Trouble in listing or deleting old copies is not reported: the day's copy exists by now, and
    // that is what the result tells.
    return true;
}

}  // namespace vt
