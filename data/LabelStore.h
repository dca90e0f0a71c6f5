// The labels of runs (data/RunLabel.h), kept in one SQLite database per
// user, beside the record files and never in them. A label belongs to its
// run, not to a file: it is keyed by the run's fingerprint and identity
// (RunKey), which are stored with it, so that the same run in another file,
// in a new download or not saved at all has the same label, and a label can
// be shown, exported and moved with no record file at hand. Two runs that
// share a fingerprint keep a label each.
//
// Threads: a LabelStore is one connection and serves one thread at a time.
// Any call may wait on the disk or on another writer (up to kBusyWait), so
// the window's thread calls none: the window reads every label at its start
// on a thread of its own, and hands each change to a thread that holds a
// store of its own. Stores in one process or in several (the window and
// vtd) use one database at once: readers never wait for writers, a writer
// waits for the change of another to end.
//
// Durability: every change is one transaction and is on disk when its call
// returns. The journal is a write-ahead log with synchronous=FULL, which
// syncs the log at each commit; NORMAL would sync only when the log is
// written back into the database, and a change already reported as kept
// could go with the power. A change that cannot be written (a full disk, a
// folder become read-only) is refused with a message and leaves the label
// as it was.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/LabelCsv.h"
#include "data/LabelTable.h"
#include "data/RunIdentity.h"
#include "data/RunLabel.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vt {

// The database of this user (UTF-8): $XDG_DATA_HOME/Velotrak/library.sqlite3
// (~/.local/share/Velotrak/ when it is unset or not absolute) on Linux,
// %LOCALAPPDATA%\Velotrak\library.sqlite3 on Windows. Empty when neither
// that folder nor a home is known. Nothing is created.
std::string LabelDatabasePath();

// The day of a time in the system's time zone ("2027-01-03"): what the
// names of the copies beside the database say.
std::string LocalDateText(LabelTime time);

struct StoredLabel {
    RunLabel label;
    LabelTime changedAt = 0;
};

// What a change sets: the fields given, each cleaned (CleanLabelText); an
// empty text clears its field.
struct LabelChange {
    std::optional<std::string> athlete, event, note;
};

class LabelStore {
public:
    // The version of the schema this program makes and reads (PRAGMA
    // user_version); a database of an earlier one is brought up to it.
    static constexpr int kSchemaVersion = 2;
    // How long a call waits for another connection's change to end.
    static constexpr std::chrono::milliseconds kBusyWait{5000};

    using Clock = std::function<LabelTime()>;
    static LabelTime Now();

    struct Opened {
        std::unique_ptr<LabelStore> store;  // none when the database cannot be used
        std::string error;                  // why not
        // Once, for the user: the damaged file set aside and kept (naming
        // it), or why the labels can be read but not changed.
        std::string notice;
    };
    // Opens the database at `path` (UTF-8), making it and its folder when
    // missing and bringing an older schema up to date. The whole file is
    // checked first (PRAGMA quick_check): a file found damaged, or that is
    // no database of labels, is moved aside with the day in its name
    // (library-2027-01-03.damaged.sqlite3, then -2, -3, ..., never over an
    // earlier one) and a new one is made. A file that cannot be changed (a
    // read-only folder or file, a full disk) is opened for reading only. A
    // database of a later version is left alone: an error.
    static Opened Open(const std::string& path, Clock clock = Now);

    LabelStore(const LabelStore&) = delete;
    LabelStore& operator=(const LabelStore&) = delete;
    ~LabelStore();

    const std::string& Path() const { return m_path; }
    bool ReadOnly() const { return m_readOnly; }

    // Every run's label, sorted for LabelTable::Find; a label cleared of
    // all its texts is left out.
    bool ReadAll(LabelTable& table, std::string& error);

    // The label of one run; none when it has none (or one cleared).
    bool Find(const RunKey& key, std::optional<StoredLabel>& found, std::string& error);

    // Sets the fields `change` gives, keeping the others: read and written in
    // one transaction, so that two programs changing two fields of a run at
    // once lose neither. The time of the change is the clock's, or just
    // after the label's last change when the clock says earlier. A label
    // whose texts end up all empty is kept as a cleared one, so that its
    // clearing is newer than an older label imported later. A change that
    // changes nothing writes nothing. The key's fingerprint is taken as
    // given (RunKey::Of makes it), so that a test can make two runs share one.
    bool Change(const RunKey& key, const LabelChange& change, std::string& error);

    // Every label, cleared ones included (their clearing travels too), into
    // a CSV file (data/LabelCsv.h) that replaces `path` only once whole.
    bool ExportCsv(const std::string& path, std::size_t& count, std::string& error);
    // The same file's bytes, for a stream to take.
    bool CsvText(std::string& text, std::size_t& count, std::string& error);

    struct ImportCounts {
        std::size_t added = 0;    // runs that had no label here
        std::size_t changed = 0;  // labels the file's newer change replaced
        std::size_t kept = 0;     // labels here as new as the file's, or newer
    };
    // Merges a CSV file of labels: each run takes the newer of its label here
    // and the file's. A file with a fault anywhere is refused whole, naming
    // the line; the lines are taken in one transaction, all or none.
    bool ImportCsv(const std::string& path, ImportCounts& counts, std::string& error);
    bool Import(const std::vector<LabelLine>& lines, ImportCounts& counts, std::string& error);

    // A copy of the database beside it, named with today's day
    // (library-2027-01-03.backup.sqlite3), made with SQLite's online backup
    // while others use the database, unless today's is there already; of
    // such copies the newest three are kept and older ones removed. The
    // caller runs it once a day at most; a copy appears whole or not at all.
    bool KeepDailyCopy(std::string& error);

private:
    struct Attempt;
    LabelStore(std::string path, Clock clock);
    Attempt Attach(bool writable);
    Attempt CheckVersion(int& version);
    void Detach();
    bool Prepare(std::string& error);
    std::string Problem(int code) const;
    std::string RefusedChange(const std::string& reason) const;
    bool Execute(const char* sql, std::string& error);
    bool Begin(std::string& error);
    bool Commit(std::string& error);
    void Rollback();
    // Inside a transaction: the row of the key, its label and time.
    bool Lookup(const RunKey& key, std::int64_t& row, StoredLabel& label, std::string& error);
    bool Write(const RunKey& key, std::int64_t row, const StoredLabel& label, std::string& error);

    std::string m_path;
    Clock m_clock;
    sqlite3* m_db = nullptr;
    bool m_readOnly = false;
    std::string m_readOnlyReason;  // why it was opened so
    sqlite3_stmt* m_find = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_update = nullptr;
};

}  // namespace vt
