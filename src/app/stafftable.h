#pragma once

#include "platform/core/errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>

namespace app {

// One staff member of the login table: texts decoded from Windows-1252 with their trailing
// blanks removed, `pw` as the bytes it holds (a hash, an old scrambled password, or empty).
struct StaffRow
{
    QString vorname;
    QString name;
    QString kuerzel;
    QByteArray pw;

    QString displayName() const { return vorname + QLatin1Char(' ') + name; }
};

// A staff table that cannot be read or written; the message names the file.
class StaffTableError : public platform::Error
{
public:
    using Error::Error;
};

// Why this short code cannot be used, as a message, or an empty text when it can. A short code
// names its user's protocol files, so it holds no "/", no "\\" and no control character (NUL
// included), and it is neither "." nor ".."; trailing blanks do not count.
QString shortCodeFault(const QString &code);

// Represents the staff login table ma.dbf, a dBASE III file read and written through shapelib.
// The purpose of this class is to keep that file whole: every change writes a complete new table
// beside the old one, under a lock file, flushes it and renames it over the old one. A table the
// user may not write, or one whose header counts fewer records than it holds, is not rewritten.
class StaffTable
{
public:
    explicit StaffTable(const QString &path);

    // The office's table: "system/ma.dbf" below the program folder.
    static QString officePath();

    QString path() const { return m_path; }
    // Where a new table is written before it replaces the old one, and the lock beside it.
    QString temporaryPath() const;
    QString lockPath() const;

    // The rows that are not deleted. Throws StaffTableError for a missing, unreadable or broken
    // file, or one without the text fields vorname, name, kuerzel and pw.
    QList<StaffRow> rows() const;
    // The rows whose short code, upper-cased, equals the entry upper-cased.
    QList<StaffRow> findByShortCode(const QString &entered) const;
    // Width of the `pw` field as the file has it now.
    int passwordWidth() const;

    // Replaces `pw` of the one row of this short code and nothing else; widens `pw` for a hash
    // when the table is an old, narrow one. Throws StaffTableError and leaves the file as it was.
    void writePassword(const QString &shortCode, const QByteArray &pw) const;
    // Appends a row; refuses a short code that is already there.
    void addRow(const StaffRow &row) const;

    // Puts the table that create() wrote at `written` in this one's place, in one step. Throws
    // StaffTableError and leaves both as they were.
    void replaceWith(const QString &written) const;

    // Writes a new table with the four fields and these rows; refuses to replace an existing one.
    static void create(const QString &path, const QList<StaffRow> &rows);

    // Called before each try to open the table (0, then 1 for the retry of a missing file), so
    // that a test can take the file away the way a replacing workstation does.
    static void setBeforeOpenForTesting(std::function<void(int attempt)> hook);

    // How long a change waits for the lock file that another workstation holds before it gives
    // up with a message (3 s unless set).
    void setLockWait(std::chrono::milliseconds wait);
    std::chrono::milliseconds lockWait() const { return m_lockWait; }

    static constexpr int kDefaultLockWaitMs = 3000;
    static constexpr int kPasswordWidth = 128; // an Argon2id string with room to spare
    static constexpr int kShortCodeWidth = 5;  // what a prospect's `Bearbeiter` holds
    static constexpr int kNameWidth = 50;

private:
    QString m_path;
    std::chrono::milliseconds m_lockWait{kDefaultLockWaitMs};
};

} // namespace app
