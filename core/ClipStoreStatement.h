#pragma once
// Internal to the ClipStore sources: an owning prepared statement with typed binds and reads,
// and the number formatting of statement text. Not part of the store's public interface.
// Used only under the store's lock, on its connection.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "core/ClipStore.h"

namespace core::detail {

// A text as SQLite keeps it: cut at the first NUL (SQLite reads bound texts as C strings) and
// with ill-formed UTF-8 replaced, so that what is stored, indexed and read back is one value.
std::string storedText(std::string_view text);

// Integers and doubles written into statement text: decimal integers; doubles in the shortest
// form that reads back to the same value, independent of the locale.
inline std::string sqlNumber(int64_t value) {
    return std::to_string(value);
}
inline std::string sqlNumber(double value) {
    // Infinities and NaN have no SQL literal; NULL compares as unknown, so such a bound
    // matches no row instead of breaking the statement.
    if (!std::isfinite(value)) return "NULL";
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Ids as a JSON array, bound whole to `id IN (SELECT value FROM json_each(?))`: one statement
// text for any number of ids, so that it can stay prepared.
inline std::string jsonIdList(const std::vector<int64_t>& ids) {
    std::string list = "[";
    for (int64_t id : ids) {
        if (list.size() > 1) list += ',';
        list += sqlNumber(id);
    }
    list += ']';
    return list;
}

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql) {
        if (db)
            sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
    }
    // A statement kept prepared by its owner, lent for one use (`inUse` is set meanwhile):
    // reset and its parameters cleared again afterwards, instead of finalised.
    Statement(sqlite3_stmt* kept, bool* inUse) : statement_(kept), inUse_(inUse) { *inUse_ = true; }
    ~Statement() {
        if (!inUse_) {
            sqlite3_finalize(statement_);
            return;
        }
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        *inUse_ = false;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }
    // Hands the statement over (the row reader finalises it); never a lent one.
    sqlite3_stmt* release() {
        if (inUse_) return nullptr;
        sqlite3_stmt* s = statement_;
        statement_ = nullptr;
        return s;
    }

    // Parameters are numbered from 1, as in SQLite.
    void bind(int index, std::string_view text) {
        const std::string value = storedText(text);
        sqlite3_bind_text(statement_, index, value.c_str(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
    }
    void bind(int index, const std::optional<std::string>& text) {
        if (text)
            bind(index, std::string_view(*text));
        else
            sqlite3_bind_null(statement_, index);
    }
    void bind(int index, int64_t value) { sqlite3_bind_int64(statement_, index, value); }
    void bind(int index, std::optional<int64_t> value) {
        if (value)
            sqlite3_bind_int64(statement_, index, *value);
        else
            sqlite3_bind_null(statement_, index);
    }
    void bind(int index, double value) { sqlite3_bind_double(statement_, index, value); }
    void bind(int index, std::optional<double> value) {
        if (value)
            sqlite3_bind_double(statement_, index, *value);
        else
            sqlite3_bind_null(statement_, index);
    }
    void bindBlob(int index, const void* data, int size) {
        sqlite3_bind_blob(statement_, index, data, size, SQLITE_TRANSIENT);
    }
    void bindNull(int index) { sqlite3_bind_null(statement_, index); }

    // SQLITE_ROW, SQLITE_DONE or an error code; a statement that failed to prepare steps as an
    // error.
    int step() { return statement_ ? sqlite3_step(statement_) : SQLITE_MISUSE; }
    bool run() { return step() == SQLITE_DONE; }

    int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    double real(int column) const { return sqlite3_column_double(statement_, column); }
    bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    // Read up to the first NUL byte, ill-formed UTF-8 repaired.
    std::optional<std::string> text(int column) const;

private:
    sqlite3_stmt* statement_ = nullptr;
    bool* inUse_ = nullptr;
};

// A savepoint that rolls back unless committed; savepoints nest, so operations that call
// each other may each open one.
class Savepoint {
public:
    explicit Savepoint(sqlite3* db) : db_(db) {
        active_ =
            db_ && sqlite3_exec(db_, "SAVEPOINT store_op", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Savepoint() {
        if (active_) rollback();
    }
    bool commit() {
        if (!active_) return false;
        active_ = false;
        if (sqlite3_exec(db_, "RELEASE store_op", nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        rollback();
        return false;
    }
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

private:
    void rollback() {
        sqlite3_exec(db_, "ROLLBACK TO store_op", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "RELEASE store_op", nullptr, nullptr, nullptr);
    }
    sqlite3* db_;
    bool active_ = false;
};

// One read transaction around a series of statements, when none is open: each statement run
// on its own takes and drops the database's shared lock and reads the log's index again
// (about 3 microseconds, system calls included), which a search of thousands of lookups
// would otherwise pay each time. The statements also all see the same data.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* db) : db_(db) {
        active_ = db_ && sqlite3_get_autocommit(db_) &&
                  sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ReadTransaction() {
        if (active_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* db_;
    bool active_ = false;
};

}  // namespace core::detail

namespace core {

// One public operation: holds the store-wide lock for its whole run. Nested operations (an
// insert reading the history, a sweep deleting) re-enter the recursive lock; the notifications
// collected meanwhile are posted by the outermost one after it has released the lock, so that
// observers may call the store again.
//
// A remote operation (a sync apply) marks the store as applying remote changes from the moment
// it holds the lock until its notifications have been delivered, and its notifications carry
// "remote" = true in their user info.
class ClipStore::Operation {
public:
    enum class Origin { local, remote };
    explicit Operation(ClipStore& store, Origin origin = Origin::local);
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    ClipStore& store_;
    std::unique_lock<std::recursive_mutex> lock_;
    bool marked_ = false;
};

}  // namespace core
