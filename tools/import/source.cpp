#include "source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace accessimport {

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
        c.kind = SourceKind::Text;
    }
    return c;
}

QHash<QString, QVector<SourceColumn>> parseAccessSchema(const QString &text)
{
    static const QRegularExpression create(QStringLiteral("^CREATE TABLE \\[(.+)\\]\\s*$"));
    static const QRegularExpression column(QStringLiteral("^\\s*\\[(.+)\\]\\s+(.+?)\\s*,?\\s*$"));
    QHash<QString, QVector<SourceColumn>> tables;
    QString current;
    bool inTable = false;
    for (const QString &line : text.split(u'\n')) {
        const QRegularExpressionMatch c = create.match(line);
        if (c.hasMatch()) {
            current = c.captured(1);
            tables.insert(current, {});
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        if (line.trimmed().startsWith(u')')) {
            inTable = false;
            continue;
        }
        const QRegularExpressionMatch m = column.match(line);
        if (m.hasMatch())
            tables[current].append(parseAccessType(m.captured(1), m.captured(2)));
    }
    return tables;
}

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
    if (!env.contains(QStringLiteral("MDB_JET3_CHARSET")))
        env.insert(QStringLiteral("MDB_JET3_CHARSET"), QStringLiteral("CP1252"));
    return env;
}

void start(QProcess &process, const QString &program, const QStringList &arguments)
{
    process.setProcessEnvironment(mdbEnvironment());
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        throw ImportError(QStringLiteral("Das Programm %1 lässt sich nicht starten (%2). Ist das "
                                         "Paket mdbtools installiert?")
                              .arg(program, process.errorString()));
}

void checkExit(QProcess &process, const QString &file)
{
    const QString program = process.program();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QString reason = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        if (reason.isEmpty())
            reason = process.exitStatus() == QProcess::NormalExit
                         ? QStringLiteral("Rückgabewert %1").arg(process.exitCode())
                         : QStringLiteral("abgebrochen");
        throw ImportError(
            QStringLiteral("%1 kann „%2“ nicht lesen: %3").arg(program, file, reason));
    }
}

class MdbRowReader : public RowReader
{
public:
    MdbRowReader(const QString &file, const QString &table) : m_file(file)
    {
        QStringList args = MdbSource::exportOptions();
        // "--": a table name that begins with "-" is still a table name.
        args << QStringLiteral("--") << file << table;
        start(m_process, QStringLiteral("mdb-export"), args);
        m_csv = std::make_unique<CsvReader>([this](char *buffer, qint64 max) -> qint64 {
            for (;;) {
                if (m_process.bytesAvailable() > 0)
                    return m_process.read(buffer, max);
                // A finished program's output is read to its end; whether it failed is told
                // by finish().
                if (m_process.state() == QProcess::NotRunning)
                    return 0;
                m_process.waitForReadyRead(-1);
            }
        });
        try {
            readHeader(QStringLiteral("Die Tabelle „%1“ in „%2“").arg(table, file));
        } catch (const ImportError &) {
            finish(); // the program's own reason, when it has one
            throw;
        }
    }

    ~MdbRowReader() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(-1);
        }
    }

    void finish() override
    {
        m_process.waitForFinished(-1);
        checkExit(m_process, m_file);
    }

private:
    QString m_file;
    QProcess m_process;
};

class FileRowReader : public RowReader
{
public:
    explicit FileRowReader(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            throw ImportError(QStringLiteral("Die Datei „%1“ lässt sich nicht lesen: %2")
                                  .arg(path, m_file.errorString()));
        m_csv = std::make_unique<CsvReader>(
            [this](char *buffer, qint64 max) { return m_file.read(buffer, max); });
        readHeader(QStringLiteral("Die Datei „%1“").arg(path));
    }

private:
    QFile m_file;
};

} // namespace

MdbSource::MdbSource(const QString &file) : m_file(file) {}

QStringList MdbSource::exportOptions()
{
    const QString iso = QStringLiteral("%Y-%m-%d %H:%M:%S");
    return {QStringLiteral("-D"),   iso, QStringLiteral("-T"), iso, QStringLiteral("-b"),
            QStringLiteral("strip")};
}

QString MdbSource::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    start(process, program, arguments);
    process.waitForFinished(-1);
    checkExit(process, m_file);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList MdbSource::tables()
{
    QStringList names;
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
    if (!m_schemaRead) {
        m_schema = parseAccessSchema(run(QStringLiteral("mdb-schema"),
                                         {QStringLiteral("--"), m_file, QStringLiteral("access")}));
        m_schemaRead = true;
    }
    return m_schema.value(table);
}

qint64 MdbSource::rowCount(const QString &table)
{
    bool ok = false;
    const qint64 n = run(QStringLiteral("mdb-count"), {QStringLiteral("--"), m_file, table})
                         .trimmed()
                         .toLongLong(&ok);
    if (!ok)
        throw ImportError(
            QStringLiteral("mdb-count nennt für die Tabelle „%1“ keine Zeilenzahl.").arg(table));
    return n;
}

std::unique_ptr<RowReader> MdbSource::read(const QString &table)
{
    return std::make_unique<MdbRowReader>(m_file, table);
}

CsvFolderSource::CsvFolderSource(const QString &folder) : m_folder(folder) {}

QStringList CsvFolderSource::tables()
{
    QStringList names;
    const QDir dir(m_folder);
    for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("*.csv"), QStringLiteral("*.CSV")},
                                                QDir::Files, QDir::Name))
        names.append(f.completeBaseName());
    names.removeDuplicates();
    return names;
}

std::unique_ptr<RowReader> CsvFolderSource::read(const QString &table)
{
    const QDir dir(m_folder);
    QString path = dir.filePath(table + QStringLiteral(".csv"));
    if (!QFileInfo::exists(path))
        path = dir.filePath(table + QStringLiteral(".CSV"));
    return std::make_unique<FileRowReader>(path);
}

} // namespace accessimport
