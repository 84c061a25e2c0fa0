/*
 * Opens an old database, either an Access file or a folder of CSV files, and hands out its tables,
 * columns and rows. Source::open() chooses by what the path is; read() then gives a RowReader
 * whose CsvReader pulls bytes from a running mdb-export or from an opened file. The Access side
 * goes through ToolRun, which starts an mdbtools program, counts the time spent waiting for it and
 * turns a bad exit into an ImportError. Rows are handed out while mdb-export still runs, so they
 * count as complete only once its exit has been checked.
 */
#include "source.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <sys/resource.h>

namespace accessimport {

// Strips the nullability first, then the size, and compares the rest in lower case. "Text (50) NOT
// NULL" loses its last 8 characters and leaves typeName "Text (50)"; the size matches from
// position 5, so base is "text" and size 50. A type that no branch names stays Unknown but keeps
// its typeName.
SourceColumn parseAccessType(const QString &name, const QString &typeText)
{
    SourceColumn c;
    c.name = name;
    QString t = typeText.trimmed();
    if (t.endsWith(u"NOT NULL", Qt::CaseInsensitive))
        t = t.chopped(8).trimmed();
    c.typeName = t;
    static const QRegularExpression sized(QStringLiteral("\\((\\d+)\\)$"));
    const QRegularExpressionMatch m = sized.match(t);
    const QString base = (m.hasMatch() ? t.left(m.capturedStart()) : t).trimmed().toLower();
    if (base == u"text") {
        c.kind = SourceKind::Text;
        // A Text without a size has an empty capture, which toInt() turns into 0.
        c.size = m.captured(1).toInt();
    } else if (base.startsWith(u"memo")) {
        c.kind = SourceKind::Memo;
    } else if (base == u"long integer" || base == u"integer" || base == u"byte") {
        c.kind = SourceKind::Integer;
    } else if (base == u"single" || base == u"double" || base == u"numeric") {
        c.kind = SourceKind::Float;
    } else if (base == u"currency") {
        c.kind = SourceKind::Currency;
    } else if (base == u"boolean") {
        c.kind = SourceKind::Boolean;
    } else if (base == u"datetime") {
        c.kind = SourceKind::DateTime;
    } else if (base.startsWith(u"ole") || base == u"attachment") {
        c.kind = SourceKind::Binary;
    } else if (base == u"replication id") {
        // A GUID is carried as its text, with size left at 0.
        c.kind = SourceKind::Text;
    }
    return c;
}

QHash<QString, QVector<SourceColumn>> parseAccessSchema(const QString &text)
{
    static const QRegularExpression create(QStringLiteral("^CREATE TABLE \\[(.+)\\]\\s*$"));
    // The name reaches to the last "]" that still has a type behind it. The lazy type group leaves
    // a closing comma, spaces and a carriage return outside: "[Preis] Currency," gives "Preis" and
    // "Currency".
    static const QRegularExpression column(QStringLiteral("^\\s*\\[(.+)\\]\\s+(.+?)\\s*,?\\s*$"));
    QHash<QString, QVector<SourceColumn>> tables;
    QString current;
    bool inTable = false;
    for (const QString &line : text.split(u'\n')) {
        const QRegularExpressionMatch c = create.match(line);
        if (c.hasMatch()) {
            current = c.captured(1);
            // Entered before its columns are known, so a table without a readable column line
            // still has an entry, with an empty list.
            tables.insert(current, {});
            inTable = true;
            continue;
        }
        // Bracketed names in statements outside a CREATE TABLE must not become columns.
        if (!inTable)
            continue;
        if (line.trimmed().startsWith(u')')) {
            inTable = false;
            continue;
        }
        // The line with the opening parenthesis does not match and is passed over.
        const QRegularExpressionMatch m = column.match(line);
        if (m.hasMatch())
            tables[current].append(parseAccessType(m.captured(1), m.captured(2)));
    }
    return tables;
}

// Uses up the first record, so that next() starts with the first data row. m_csv must be set
// before the call, which is why the derived constructors call this last. Input without a single
// record throws.
void RowReader::readHeader(const QString &where)
{
    CsvRecord record;
    if (!m_csv->next(record))
        throw ImportError(
            QStringLiteral("%1 enthält keine Kopfzeile mit den Spaltennamen.").arg(where));
    for (int i = 0; i < record.size(); ++i)
        m_header.append(record.text(i));
}

std::unique_ptr<Source> Source::open(const QString &path)
{
    const QFileInfo info(path);
    // Stored as an absolute path, so a later change of the working directory does not matter.
    if (info.isDir())
        return std::make_unique<CsvFolderSource>(info.absoluteFilePath());
    if (info.isFile())
        return std::make_unique<MdbSource>(info.absoluteFilePath());
    throw ImportError(QStringLiteral("Die Quelle „%1“ gibt es nicht (erwartet: eine Access-Datei "
                                     "oder ein Ordner mit CSV-Dateien).")
                          .arg(path));
}

namespace {

// mdbtools reads the texts of Access 97 files in this code page unless told otherwise.
QProcessEnvironment mdbEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A value already set in the environment wins, so another code page can be chosen from
    // outside.
    if (!env.contains(QStringLiteral("MDB_JET3_CHARSET")))
        env.insert(QStringLiteral("MDB_JET3_CHARSET"), QStringLiteral("CP1252"));
    return env;
}

QString megabytes(qint64 bytes)
{
    // Only whole gigabytes are shown as GB, since the shift drops the remainder: 1610612736 bytes
    // become "1536 MB", not "1 GB".
    if (bytes % (qint64(1) << 30) == 0)
        return QStringLiteral("%1 GB").arg(bytes >> 30);
    return QStringLiteral("%1 MB").arg(bytes >> 20);
}

// "1 Sekunde", "30 Sekunden", "0,25 Sekunden".
QString seconds(qint64 ms)
{
    if (ms == 1000)
        return QStringLiteral("1 Sekunde");
    QLocale german(QLocale::German, QLocale::Germany);
    // Without this, 86400 seconds would read "86.400", which looks like a fraction beside "0,25".
    german.setNumberOptions(QLocale::OmitGroupSeparator);
    return german.toString(ms / 1000.0, 'g', 15) + QStringLiteral(" Sekunden");
}

// Represents one run of an mdbtools program on a file. The purpose of this class is to keep a
// damaged file from taking the machine with it: the program gets an address space of its own
// size and a time to answer in, is ended when it overruns either, and its failure is reported as
// its own, with the limits it ran under.
class ToolRun
{
public:
    // Environment, arguments and the child's limits have to be set before start(), which applies
    // them. If the start fails, the constructor throws and ~ToolRun() does not run; QProcess's own
    // destructor cleans up.
    ToolRun(const QString &program, const QStringList &arguments, const QString &file,
            const ToolLimits &limits)
        : m_file(file), m_limits(limits)
    {
        m_process.setProcessEnvironment(mdbEnvironment());
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        const rlim_t memory = rlim_t(limits.memoryBytes);
        // Captures the number by value, so the child needs nothing from this object.
        m_process.setChildProcessModifier([memory] {
            // Only async-signal-safe calls here: this runs in the child between fork and exec.
            rlimit limit{};
            if (::getrlimit(RLIMIT_AS, &limit) == 0) {
                const rlim_t hard = limit.rlim_max;
                // A hard limit already below ours is kept, because an unprivileged process may not
                // raise it: with 512 MB given and 1 GB wanted, 512 MB stays. Lowering the hard
                // limit along with the soft one keeps the program from raising its own again.
                limit.rlim_cur = limit.rlim_max =
                    (hard == RLIM_INFINITY || hard > memory) ? memory : hard;
                ::setrlimit(RLIMIT_AS, &limit);
            }
            // A crash of a program the size of its limit is not worth a core file.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
        });
        m_process.start(QIODevice::ReadOnly);
        if (!m_process.waitForStarted(30000))
            throw ImportError(QStringLiteral("Das Programm %1 lässt sich nicht starten (%2). Ist "
                                             "das Paket mdbtools installiert?")
                                  .arg(program, m_process.errorString()));
    }

    // Reached with the program still running when a reader is dropped before the last row. The
    // wait lets the killed child be collected before QProcess goes away.
    ~ToolRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    ToolRun(const ToolRun &) = delete;
    ToolRun &operator=(const ToolRun &) = delete;

    // Up to `max` bytes of the program's output, waiting for them within its time; 0 at the
    // end of an output that the program ended well. Throws ImportError when it failed.
    qint64 read(char *buffer, qint64 max)
    {
        for (;;) {
            // Looked at before the state: a program that has ended can still have output in the
            // buffer, and that has to be handed out first.
            if (m_process.bytesAvailable() > 0)
                return m_process.read(buffer, max);
            if (m_process.state() == QProcess::NotRunning) {
                // Throws after a failure, so a cut-off output cannot pass for a complete one.
                checkExit();
                return 0;
            }
            waitFor([this](int ms) { return m_process.waitForReadyRead(ms); });
        }
    }

    // The whole output, once the program has ended well.
    QByteArray readAll()
    {
        // QProcess collects the output in memory during the wait. That suits the short lists run()
        // asks for; table rows go through read() instead.
        finish();
        return m_process.readAllStandardOutput();
    }

    // Waits for the end of the program within its time and throws ImportError when it failed.
    void finish()
    {
        while (m_process.state() != QProcess::NotRunning)
            waitFor([this](int ms) { return m_process.waitForFinished(ms); });
        checkExit();
    }

private:
    QString program() const { return m_process.program(); }

    QString limitsText() const
    {
        return QStringLiteral("%1 läuft mit höchstens %2 Speicher und %3 Wartezeit für eine "
                              "Datei dieser Größe")
            .arg(program(), megabytes(m_limits.memoryBytes), seconds(m_limits.waitMs));
    }

    // Only the time spent waiting for the program counts: a slow reader of its output does not
    // use up its time.
    void waitFor(const std::function<bool(int)> &wait)
    {
        // The budget covers the whole run, not a single wait: with waitMs 36000 and 35000 already
        // waited, 1000 are left.
        const qint64 left = m_limits.waitMs - m_waited;
        if (left <= 0) {
            // Killed before the exception leaves, so the program does not go on using memory while
            // the error is handled.
            m_process.kill();
            m_process.waitForFinished(5000);
            throw ImportError(QStringLiteral("%1 kann „%2“ nicht lesen: nach %3 ohne Ende beendet "
                                             "(%4). Ist die Datei beschädigt?")
                                  .arg(program(), m_file, seconds(m_limits.waitMs), limitsText()));
        }
        QElapsedTimer clock;
        clock.start();
        // The result can be ignored because the callers loop and look at the process again. A wait
        // lasts at most a minute, and a longer budget is used up over several rounds.
        wait(int(qMin<qint64>(left, 60000)));
        m_waited += clock.elapsed();
    }

    // Must only be called once the program has ended, since the exit status means nothing before
    // that.
    void checkExit()
    {
        if (m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0)
            return;
        QString reason = QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed();
        // Keeps the end of a long error output, where the last message before the failure stands.
        if (reason.size() > 500)
            reason = QStringLiteral("…") + reason.right(500);
        // A crash or a kill suggests a damaged file, so the message asks about it; an ordinary
        // error code does not.
        if (m_process.exitStatus() != QProcess::NormalExit) {
            reason = reason.isEmpty() ? QStringLiteral("abgebrochen")
                                      : QStringLiteral("abgebrochen: %1").arg(reason);
            throw ImportError(QStringLiteral("%1 kann „%2“ nicht lesen: %3 (%4). Ist die Datei "
                                             "beschädigt?")
                                  .arg(program(), m_file, reason, limitsText()));
        }
        // A program that fails silently with code 1 is reported as "Rückgabewert 1".
        if (reason.isEmpty())
            reason = QStringLiteral("Rückgabewert %1").arg(m_process.exitCode());
        throw ImportError(QStringLiteral("%1 kann „%2“ nicht lesen: %3 (%4)")
                              .arg(program(), m_file, reason, limitsText()));
    }

    QString m_file;
    ToolLimits m_limits;
    QProcess m_process;
    qint64 m_waited = 0;
};

class MdbRowReader : public RowReader
{
public:
    MdbRowReader(const QString &file, const QString &table, const ToolLimits &limits)
    {
        QStringList args = MdbSource::exportOptions();
        // "--": a table name that begins with "-" is still a table name.
        args << QStringLiteral("--") << file << table;
        // The run must exist before readHeader(), which already pulls the first bytes through the
        // lambda.
        m_run = std::make_unique<ToolRun>(QStringLiteral("mdb-export"), args, file, limits);
        m_csv = std::make_unique<CsvReader>(
            [this](char *buffer, qint64 max) { return m_run->read(buffer, max); });
        readHeader(QStringLiteral("Die Tabelle „%1“ in „%2“").arg(table, file));
    }

    void finish() override { m_run->finish(); }

private:
    std::unique_ptr<ToolRun> m_run;
};

} // namespace

ToolLimits ToolLimits::forFile(qint64 size)
{
    ToolLimits limits;
    // Rounds up to whole megabytes, with a negative size taken as 0: 2621440 bytes (2.5 MB) give
    // 3.
    const qint64 mb = (qMax<qint64>(size, 0) + (1 << 20) - 1) >> 20;
    // 3 MB give 30 + 6 = 36 seconds, so 36000 ms. The cap of one day also keeps the value well
    // inside an int.
    limits.waitMs = qMin<qint64>(30 + 2 * mb, 24 * 3600) * 1000;
    return limits;
}

namespace {

class FileRowReader : public RowReader
{
public:
    explicit FileRowReader(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            throw ImportError(QStringLiteral("Die Datei „%1“ lässt sich nicht lesen: %2")
                                  .arg(path, m_file.errorString()));
        // The lambda reads from m_file through this object, so the file stays open as long as the
        // reader lives.
        m_csv = std::make_unique<CsvReader>(
            [this](char *buffer, qint64 max) { return m_file.read(buffer, max); });
        readHeader(QStringLiteral("Die Datei „%1“").arg(path));
    }

private:
    QFile m_file;
};

} // namespace

// The size is taken once, here; the limits derived from it hold for the later runs until
// setLimits() replaces them.
MdbSource::MdbSource(const QString &file)
    : m_file(file), m_limits(ToolLimits::forFile(QFileInfo(file).size()))
{
}

QStringList MdbSource::exportOptions()
{
    // Given for both -D and -T, so that dates with and without a time arrive in one form.
    const QString iso = QStringLiteral("%Y-%m-%d %H:%M:%S");
    return {QStringLiteral("-D"),   iso, QStringLiteral("-T"), iso, QStringLiteral("-b"),
            QStringLiteral("strip")};
}

// Starts a new process for each call, with a waiting time of its own.
QString MdbSource::run(const QString &program, const QStringList &arguments)
{
    ToolRun run(program, arguments, m_file, m_limits);
    return QString::fromUtf8(run.readAll());
}

QStringList MdbSource::tables()
{
    QStringList names;
    // "-1" puts one name on a line, so names with spaces stay whole.
    for (const QString &line :
         run(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), QStringLiteral("--"), m_file})
             .split(u'\n')) {
        const QString name = line.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QVector<SourceColumn> MdbSource::columns(const QString &table)
{
    // One mdb-schema run serves all tables. The flag, not an empty m_schema, decides, so a file
    // without tables is not asked again; if run() throws, it stays false and the next call tries
    // anew.
    if (!m_schemaRead) {
        m_schema = parseAccessSchema(run(QStringLiteral("mdb-schema"),
                                         {QStringLiteral("--"), m_file, QStringLiteral("access")}));
        m_schemaRead = true;
    }
    // A table missing from the schema gives an empty list, not an error.
    return m_schema.value(table);
}

qint64 MdbSource::rowCount(const QString &table)
{
    bool ok = false;
    const qint64 n = run(QStringLiteral("mdb-count"), {QStringLiteral("--"), m_file, table})
                         .trimmed()
                         .toLongLong(&ok);
    // Reached when mdb-count ended well but printed no number; its failure has already thrown in
    // run().
    if (!ok)
        throw ImportError(
            QStringLiteral("mdb-count nennt für die Tabelle „%1“ keine Zeilenzahl.").arg(table));
    return n;
}

std::unique_ptr<RowReader> MdbSource::read(const QString &table)
{
    // The limits are copied into the run, so a later setLimits() does not touch a reader already
    // open.
    return std::make_unique<MdbRowReader>(m_file, table, m_limits);
}

CsvFolderSource::CsvFolderSource(const QString &folder) : m_folder(folder) {}

QStringList CsvFolderSource::tables()
{
    QStringList names;
    const QDir dir(m_folder);
    for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("*.csv"), QStringLiteral("*.CSV")},
                                                QDir::Files, QDir::Name))
        names.append(f.completeBaseName());
    // "a.csv" and "a.CSV" side by side give the name "a" twice; read() then takes the lower-case
    // file.
    names.removeDuplicates();
    return names;
}

std::unique_ptr<RowReader> CsvFolderSource::read(const QString &table)
{
    const QDir dir(m_folder);
    QString path = dir.filePath(table + QStringLiteral(".csv"));
    if (!QFileInfo::exists(path))
        path = dir.filePath(table + QStringLiteral(".CSV"));
    // If neither spelling exists, opening fails in the FileRowReader constructor, which throws
    // with the path.
    return std::make_unique<FileRowReader>(path);
}

} // namespace accessimport
