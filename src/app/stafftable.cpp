#include "app/stafftable.h"

#include "platform/core/clock.h"
#include "platform/core/programfolder.h"
#include "platform/core/systemreason.h"
#include "platform/text/ansitext.h"
#include "platform/text/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <shapefil.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
constexpr int kAnsiDriver = 0x57; // Windows ANSI, as the old tables were marked

struct Field
{
    QByteArray name;
    char type = 'C';
    int width = 0;
    int decimals = 0;
    int offset = 0; // within a record; byte 0 is the deletion flag
};

// The table as it lies on disk: its field descriptors and every record's raw bytes, deleted ones
// included, so that a rewrite can give back all it did not mean to change byte for byte.
struct Image
{
    QList<Field> fields;
    int languageDriver = 0;
    platform::CodePage codePage; // of the texts, from the .cpg file beside or the driver byte
    QList<QByteArray> records;
    int vorname = -1, name = -1, kuerzel = -1, pw = -1;
    // Records as the header counts them, and whole records the file holds behind the header: an
    // append left half-done holds more than it counts.
    qint64 countedRecords = 0;
    qint64 heldRecords = 0;
};

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

StaffTableError brokenTable(const QString &path)
{
    return StaffTableError(
        QStringLiteral("Die Mitarbeitertabelle %1 ist beschädigt oder unvollständig.")
            .arg(shown(path)));
}

// What the shapelib hooks saw during one read or write: shapelib reports some failures only
// through its error hook, and leaves others (a short write, a failed flush) to the file layer.
// Its own English texts are not kept; the message is ours, the error number the system's.
struct IoState
{
    bool failed = false;
    int error = 0;
    QString message;
    // The table as already opened for reading: shapelib reads this very file, not whatever the
    // name points at a moment later.
    QByteArray readName;
    int readFd = -1;
};
IoState *g_io = nullptr;

class IoScope
{
public:
    IoScope() { g_io = &state; }
    ~IoScope() { g_io = nullptr; }
    IoScope(const IoScope &) = delete;
    IoScope &operator=(const IoScope &) = delete;
    IoState state;
};

void noteFailure(int error)
{
    if (g_io && !g_io->failed) {
        g_io->failed = true;
        g_io->error = error;
    }
}

struct HookFile
{
    FILE *fp;
    bool writing;
};

HookFile *hookFile(SAFile file)
{
    return reinterpret_cast<HookFile *>(file);
}

SAFile hookOpen(const char *name, const char *access)
{
    const bool writing = std::strpbrk(access, "wa+") != nullptr;
    FILE *fp = nullptr;
    if (!writing && g_io && g_io->readFd >= 0 && g_io->readName == name) {
        const int fd = ::dup(g_io->readFd);
        if (fd >= 0 && ::lseek(fd, 0, SEEK_SET) == 0)
            fp = ::fdopen(fd, access);
        if (!fp && fd >= 0)
            ::close(fd);
    } else {
        fp = std::fopen(name, access);
    }
    if (!fp) {
        // shapelib probes for a code page file and for an upper-case twin; those may be missing.
        if (writing)
            noteFailure(errno);
        return nullptr;
    }
    return reinterpret_cast<SAFile>(new HookFile{fp, writing});
}

SAOffset hookRead(void *p, SAOffset size, SAOffset count, SAFile file)
{
    return std::fread(p, size, count, hookFile(file)->fp);
}

SAOffset hookWrite(void *p, SAOffset size, SAOffset count, SAFile file)
{
    const SAOffset written = std::fwrite(p, size, count, hookFile(file)->fp);
    if (written != count)
        noteFailure(errno);
    return written;
}

SAOffset hookSeek(SAFile file, SAOffset offset, int whence)
{
    // A seek writes out what is buffered: on a full disk it is the seek that fails.
    const int result = std::fseek(hookFile(file)->fp, long(offset), whence);
    if (result != 0 && hookFile(file)->writing)
        noteFailure(errno);
    return SAOffset(result);
}

SAOffset hookTell(SAFile file)
{
    return SAOffset(std::ftell(hookFile(file)->fp));
}

int hookFlush(SAFile file)
{
    const int result = std::fflush(hookFile(file)->fp);
    if (result != 0)
        noteFailure(errno);
    return result;
}

int hookClose(SAFile file)
{
    std::unique_ptr<HookFile> f(hookFile(file));
    int result = 0;
    if (f->writing) {
        // The data must be on the disk before the new table may replace the old one.
        if (std::fflush(f->fp) != 0 || ::fsync(fileno(f->fp)) != 0) {
            noteFailure(errno);
            result = -1;
        }
    }
    if (std::fclose(f->fp) != 0) {
        if (f->writing)
            noteFailure(errno);
        result = -1;
    }
    return result;
}

int hookRemove(const char *name)
{
    return ::unlink(name);
}

void hookError(const char *)
{
    if (g_io)
        g_io->failed = true;
}

void failWith(IoState &io, const QString &message)
{
    io.failed = true;
    if (io.message.isEmpty())
        io.message = message;
}

double hookAtof(const char *text)
{
    return std::strtod(text, nullptr);
}

SAHooks hooks()
{
    SAHooks h{};
    h.FOpen = hookOpen;
    h.FRead = hookRead;
    h.FWrite = hookWrite;
    h.FSeek = hookSeek;
    h.FTell = hookTell;
    h.FFlush = hookFlush;
    h.FClose = hookClose;
    h.Remove = hookRemove;
    h.Error = hookError;
    h.Atof = hookAtof;
    return h;
}

struct DbfCloser
{
    void operator()(DBFHandle h) const { DBFClose(h); }
};
using Dbf = std::unique_ptr<DBFInfo, DbfCloser>;

quint32 le32(const QByteArray &b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 |
           quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24;
}

int le16(const QByteArray &b, int at)
{
    return int(quint8(b[at])) | int(quint8(b[at + 1])) << 8;
}

// The table's file, open for reading for as long as it is read.
class OpenTable
{
public:
    OpenTable() = default;
    ~OpenTable()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenTable(const OpenTable &) = delete;
    OpenTable &operator=(const OpenTable &) = delete;
    int fd() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

std::function<void(int)> g_beforeOpen;

int openForReading(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // Not blocking: opening a pipe would wait for a writer for good, and the login with it.
    return ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// Opens the table; "not found" is decided by the open itself. Another workstation replacing the
// table can leave the name missing for an instant, so a missing file is tried once more.
void openTable(const QString &path, OpenTable &table)
{
    constexpr int kRenameWaitMs = 200;
    const auto unreadable = [&](int error) {
        return StaffTableError(
            QStringLiteral("Die Mitarbeitertabelle %1 kann nicht gelesen werden: %2.")
                .arg(shown(path), platform::systemReason(error)));
    };
    int fd = -1;
    int error = 0;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        if (attempt > 0)
            QThread::msleep(kRenameWaitMs);
        if (g_beforeOpen)
            g_beforeOpen(attempt);
        fd = openForReading(path);
        error = errno;
        if (fd < 0 && error != ENOENT)
            break;
    }
    if (fd < 0 && error == ENOENT)
        throw StaffTableError(
            QStringLiteral("Die Mitarbeitertabelle %1 wurde nicht gefunden.").arg(shown(path)));
    if (fd < 0)
        throw unreadable(error);
    table.reset(fd);
    struct ::stat st = {};
    if (::fstat(fd, &st) != 0)
        throw unreadable(errno);
    if (S_ISDIR(st.st_mode))
        throw StaffTableError(
            QStringLiteral("Die Mitarbeitertabelle %1 ist ein Ordner.").arg(shown(path)));
    if (!S_ISREG(st.st_mode))
        throw StaffTableError(QStringLiteral("Die Mitarbeitertabelle %1 ist keine gewöhnliche "
                                             "Datei.")
                                  .arg(shown(path)));
}

// The .cpg file beside the table that names its code page, or an empty text when there is none.
QString codePageFile(const QString &path)
{
    const QFileInfo info(path);
    for (const QString &suffix : {QStringLiteral(".cpg"), QStringLiteral(".CPG")}) {
        const QString name = info.dir().filePath(info.completeBaseName() + suffix);
        if (QFileInfo::exists(name))
            return name;
    }
    return {};
}

// The code page of the table's texts: a .cpg file beside it names it, else its driver byte.
platform::CodePage codePageOf(const QString &path, int languageDriver)
{
    const QString cpg = codePageFile(path);
    if (cpg.isEmpty())
        return platform::CodePage::ofLanguageDriver(languageDriver);
    QFile file(cpg);
    // Opening a pipe would wait for a writer for good.
    if (!QFileInfo(cpg).isFile() || !file.open(QIODevice::ReadOnly))
        throw StaffTableError(QStringLiteral("Die Codeseitendatei %1 der Mitarbeitertabelle %2 "
                                             "kann nicht gelesen werden: %3.")
                                  .arg(shown(cpg), shown(path),
                                       QFileInfo(cpg).isFile() ? platform::fileReason(file)
                                                               : QStringLiteral("keine Datei")));
    const QByteArray text = file.read(256);
    const std::optional<platform::CodePage> page = platform::CodePage::named(text);
    if (!page)
        throw StaffTableError(
            QStringLiteral("Die Codeseite „%1“ aus %2 ist unbekannt; die "
                           "Mitarbeitertabelle %3 kann so nicht gelesen werden.")
                .arg(QString::fromLatin1(text.trimmed()), shown(cpg), shown(path)));
    return *page;
}

// Checks the header before shapelib sees the file: shapelib trusts the counts and widths it
// reads, and a broken table must give a message, not a crash.
Image readHeader(const QString &path, OpenTable &table)
{
    openTable(path, table);
    QFile file;
    if (!file.open(table.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw StaffTableError(QStringLiteral("Die Mitarbeitertabelle %1 kann nicht gelesen "
                                             "werden: %2.")
                                  .arg(shown(path), platform::fileReason(file)));
    const qint64 size = file.size();
    const QByteArray head = file.read(kHeaderSize);
    if (head.size() < kHeaderSize)
        throw brokenTable(path);
    const quint32 records = le32(head, 4);
    const int headerLength = le16(head, 8);
    const int recordLength = le16(head, 10);
    if (headerLength < kHeaderSize + 1 || recordLength < 1)
        throw brokenTable(path);
    const QByteArray descriptors = file.read(headerLength - kHeaderSize);
    if (descriptors.size() != headerLength - kHeaderSize)
        throw brokenTable(path);
    if (qint64(headerLength) + qint64(records) * recordLength > size)
        throw brokenTable(path);

    Image image;
    image.languageDriver = quint8(head[29]);
    image.countedRecords = records;
    image.heldRecords = (size - headerLength) / recordLength;
    int offset = 1;
    for (int at = 0; at + kDescriptorSize <= descriptors.size(); at += kDescriptorSize) {
        if (descriptors[at] == '\r')
            break;
        Field field;
        const QByteArray raw = descriptors.mid(at, 11);
        field.name = raw.left(int(qstrnlen(raw.constData(), 11)));
        field.type = descriptors[at + 11];
        // Numbers keep a decimal count; a text field's width goes on into the next byte (long
        // texts of Clipper tables), which shapelib itself ignores: we read the fields ourselves.
        if (field.type == 'N' || field.type == 'F') {
            field.width = quint8(descriptors[at + 16]);
            field.decimals = quint8(descriptors[at + 17]);
        } else {
            field.width = quint8(descriptors[at + 16]) + 256 * quint8(descriptors[at + 17]);
        }
        if (field.width < 1 || field.name.isEmpty())
            throw brokenTable(path);
        field.offset = offset;
        offset += field.width;
        image.fields.append(field);
    }
    if (image.fields.isEmpty() || offset > recordLength)
        throw brokenTable(path);

    for (int i = 0; i < image.fields.size(); ++i) {
        const Field &f = image.fields[i];
        if (f.type != 'C')
            continue;
        const QByteArray lower = f.name.toLower();
        int *slot = lower == "vorname"   ? &image.vorname
                    : lower == "name"    ? &image.name
                    : lower == "kuerzel" ? &image.kuerzel
                    : lower == "pw"      ? &image.pw
                                         : nullptr;
        if (slot && *slot < 0)
            *slot = i;
    }
    if (image.vorname < 0 || image.name < 0 || image.kuerzel < 0 || image.pw < 0)
        throw StaffTableError(QStringLiteral("Die Mitarbeitertabelle %1 enthält nicht die "
                                             "Textfelder vorname, name, kuerzel und pw.")
                                  .arg(shown(path)));
    image.codePage = codePageOf(path, image.languageDriver);
    return image;
}

Image readImage(const QString &path)
{
    OpenTable table;
    Image image = readHeader(path, table);
    IoScope io;
    io.state.readName = QFile::encodeName(path);
    io.state.readFd = table.fd();
    SAHooks h = hooks();
    Dbf dbf(DBFOpenLL(QFile::encodeName(path).constData(), "rb", &h));
    if (!dbf || DBFGetFieldCount(dbf.get()) != image.fields.size())
        throw brokenTable(path);
    const Field &last = image.fields.constLast();
    const int length = last.offset + last.width;
    if (dbf->nRecordLength < length)
        throw brokenTable(path);
    const int count = DBFGetRecordCount(dbf.get());
    image.records.reserve(count);
    for (int i = 0; i < count; ++i) {
        const char *tuple = DBFReadTuple(dbf.get(), i);
        if (!tuple || io.state.failed)
            throw brokenTable(path);
        // shapelib's buffer holds only the current record: copy it at once.
        image.records.append(QByteArray(tuple, length));
    }
    return image;
}

bool isDeleted(const QByteArray &record)
{
    return record.at(0) == '*';
}

QByteArray fieldBytes(const Image &image, const QByteArray &record, int field)
{
    const Field &f = image.fields[field];
    QByteArray bytes = record.mid(f.offset, f.width);
    bytes.truncate(int(qstrnlen(bytes.constData(), size_t(bytes.size()))));
    while (bytes.endsWith(' '))
        bytes.chop(1);
    return bytes;
}

StaffRow rowOf(const Image &image, const QByteArray &record)
{
    return {image.codePage.decode(fieldBytes(image, record, image.vorname)),
            image.codePage.decode(fieldBytes(image, record, image.name)),
            image.codePage.decode(fieldBytes(image, record, image.kuerzel)),
            fieldBytes(image, record, image.pw)};
}

QString normalisedCode(const QString &code)
{
    QString result = code;
    while (result.endsWith(QLatin1Char(' ')))
        result.chop(1);
    return result.toUpper();
}

// The code as a message shows it: a control character as \x and two hex digits.
QString visibleCode(const QString &code)
{
    QString out;
    for (const QChar c : code) {
        if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\x") +
                   QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void checkShortCode(const QString &code)
{
    const QString fault = shortCodeFault(code);
    if (!fault.isEmpty())
        throw StaffTableError(fault);
}

QList<int> matchingRecords(const Image &image, const QString &shortCode)
{
    const QString wanted = normalisedCode(shortCode);
    QList<int> found;
    for (int i = 0; i < image.records.size(); ++i) {
        const QByteArray &record = image.records[i];
        if (isDeleted(record))
            continue;
        const QString code =
            image.codePage.decode(fieldBytes(image, record, image.kuerzel)).toUpper();
        if (code == wanted)
            found.append(i);
    }
    return found;
}

// The same table with its texts in Windows-1252, marked so. `pw` keeps its bytes: it holds a hash
// or an old scramble, no text. Throws when a text has a character that Windows-1252 lacks.
Image inWindows1252(const Image &old, const QString &path)
{
    Image image = old;
    if (!old.codePage.isWindows1252()) {
        for (QByteArray &record : image.records) {
            for (int i = 0; i < image.fields.size(); ++i) {
                const Field &f = image.fields[i];
                if (f.type != 'C' || i == image.pw)
                    continue;
                const QString text = old.codePage.decode(record.mid(f.offset, f.width));
                QByteArray bytes = platform::encodeAnsi(text);
                if (platform::decodeAnsi(bytes) != text || bytes.size() > f.width)
                    throw StaffTableError(
                        QStringLiteral("Die Mitarbeitertabelle %1 ist in der Codeseite %2 "
                                       "geschrieben, und „%3“ im Feld %4 lässt sich nicht in "
                                       "Windows-1252 schreiben. Sie bleibt unverändert.")
                            .arg(shown(path), old.codePage.name(), text.trimmed(),
                                 QString::fromLatin1(f.name)));
                bytes.append(f.width - bytes.size(), ' ');
                record.replace(f.offset, f.width, bytes);
            }
        }
        image.codePage = platform::CodePage();
    }
    const int driver = image.languageDriver;
    if (driver != 0x03 && driver != 0x57 && driver != 0x58 && driver != 0x59)
        image.languageDriver = kAnsiDriver;
    return image;
}

// The same table with `pw` at least wide enough for a hash; every other byte stays.
Image widened(const Image &old)
{
    if (old.fields[old.pw].width >= StaffTable::kPasswordWidth)
        return old;
    Image image = old;
    image.fields[image.pw].width = StaffTable::kPasswordWidth;
    int offset = 1;
    for (Field &f : image.fields) {
        f.offset = offset;
        offset += f.width;
    }
    for (QByteArray &record : image.records) {
        QByteArray out(offset, ' ');
        out[0] = record[0];
        for (int i = 0; i < old.fields.size(); ++i) {
            const Field &from = old.fields[i];
            out.replace(image.fields[i].offset, from.width, record.mid(from.offset, from.width));
        }
        record = out;
    }
    return image;
}

void setField(Image &image, int record, int field, const QByteArray &value, const QString &path)
{
    const Field &f = image.fields[field];
    if (value.size() > f.width)
        throw StaffTableError(QStringLiteral("Der Wert für das Feld %1 passt nicht in die "
                                             "Mitarbeitertabelle %2.")
                                  .arg(QString::fromLatin1(f.name), shown(path)));
    QByteArray padded = value;
    padded.append(f.width - value.size(), ' ');
    image.records[record].replace(f.offset, f.width, padded);
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

StaffTableError writeFailure(const QString &path, const IoState &io)
{
    QString why = io.error ? platform::systemReason(io.error) : io.message;
    if (why.isEmpty())
        why = QStringLiteral("Schreibfehler");
    return StaffTableError(QStringLiteral("Die Mitarbeitertabelle %1 konnte nicht geschrieben "
                                          "werden (%2). Sie bleibt unverändert.")
                               .arg(shown(path), why));
}

// Renames a table written in Windows-1252 over the one at path, in one step. A .cpg file beside
// it that names another code page would have the new table misread: it goes first, and comes
// back should the rename fail.
void putInPlace(const QString &from, const QString &path)
{
    IoState result;
    const QString cpg = codePageFile(path);
    QByteArray cpgText;
    bool cpgRemoved = false;
    if (!cpg.isEmpty()) {
        QFile file(cpg);
        if (file.open(QIODevice::ReadOnly))
            cpgText = file.read(256);
        const std::optional<platform::CodePage> page = platform::CodePage::named(cpgText);
        if (!page || !page->isWindows1252()) {
            if (!QFile::remove(cpg)) {
                result.message = QStringLiteral("die Codeseitendatei %1 lässt sich nicht entfernen")
                                     .arg(shown(cpg));
                throw writeFailure(path, result);
            }
            cpgRemoved = true;
        }
    }
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(path).constData()) !=
        0) {
        result.error = errno;
        if (cpgRemoved) {
            QFile back(cpg);
            if (back.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                back.write(cpgText);
        }
        throw writeFailure(path, result);
    }
    syncFolder(QFileInfo(path).absolutePath());
}

// Writes the image into the temporary file and renames it over the table. On any failure the
// temporary file goes and the table is left exactly as it was.
void writeImage(const Image &image, const QString &path, const QString &temporary)
{
    const QByteArray tempName = QFile::encodeName(temporary);
    const QByteArray name = QFile::encodeName(path);
    IoState result;
    // The rename needs only the folder's permission; the table's own protection must hold too.
    if (::faccessat(AT_FDCWD, name.constData(), F_OK, AT_EACCESS) == 0 &&
        ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0) {
        result.failed = true;
        result.error = errno;
        throw writeFailure(path, result);
    }
    if (image.heldRecords > image.countedRecords)
        throw StaffTableError(
            QStringLiteral("Die Mitarbeitertabelle %1 zählt in ihrem Kopf %2 Einträge, enthält "
                           "aber %3. Sie wird nicht geändert, damit keine Einträge verloren "
                           "gehen.")
                .arg(shown(path))
                .arg(image.countedRecords)
                .arg(image.heldRecords));
    {
        IoScope io;
        SAHooks h = hooks();
        const QByteArray codePage = QByteArray("LDID/") + QByteArray::number(image.languageDriver);
        Dbf dbf(DBFCreateLL(tempName.constData(),
                            image.languageDriver ? codePage.constData() : nullptr, &h));
        if (dbf) {
            int recordLength = 1;
            for (const Field &f : image.fields) {
                recordLength += f.width;
                const int at = DBFAddNativeFieldType(dbf.get(), f.name.constData(), f.type, f.width,
                                                     f.decimals);
                int width = 0;
                if (at >= 0)
                    DBFGetFieldInfo(dbf.get(), at, nullptr, &width, nullptr);
                if (at < 0) {
                    failWith(io.state, QStringLiteral("Feldbeschreibung nicht geschrieben"));
                } else if (width != f.width) {
                    // shapelib cuts a text field to 255 characters: the rows would shift.
                    failWith(io.state, QStringLiteral("das Feld %1 ist breiter als %2 Zeichen")
                                           .arg(QString::fromLatin1(f.name))
                                           .arg(XBASE_FLD_MAX_WIDTH));
                }
            }
            if (!io.state.failed && dbf->nRecordLength != recordLength)
                failWith(io.state, QStringLiteral("die Satzlänge passt nicht zu den Feldern"));
            const QDate today = platform::Clock::now().date();
            DBFSetLastModifiedDate(dbf.get(), today.year() - 1900, today.month(), today.day());
            for (int i = 0; i < image.records.size() && !io.state.failed; ++i) {
                QByteArray record = image.records[i];
                // shapelib copies a whole record's length from the buffer.
                if (record.size() != recordLength || !DBFWriteTuple(dbf.get(), i, record.data()))
                    failWith(io.state, QStringLiteral("Datensatz nicht geschrieben"));
            }
            dbf.reset(); // DBFClose writes the header's record count and flushes
        } else {
            noteFailure(errno);
        }
        result = io.state;
    }
    const auto fail = [&] {
        ::unlink(tempName.constData());
        return writeFailure(path, result);
    };
    if (result.failed)
        throw fail();
    if (QFile::exists(path))
        QFile::setPermissions(temporary, QFile::permissions(path));
    try {
        putInPlace(temporary, path);
    } catch (...) {
        ::unlink(tempName.constData());
        throw;
    }
}

// Holds the lock file beside the table for one change.
class TableLock
{
public:
    TableLock(const QString &lockPath, const QString &tablePath, std::chrono::milliseconds wait)
        : m_lock(lockPath)
    {
        if (m_lock.tryLock(wait))
            return;
        if (m_lock.error() == QLockFile::LockFailedError)
            throw StaffTableError(QStringLiteral("Die Mitarbeitertabelle %1 wird gerade an "
                                                 "einem anderen Arbeitsplatz geändert. Bitte "
                                                 "versuchen Sie es später noch einmal.")
                                      .arg(shown(tablePath)));
        throw StaffTableError(QStringLiteral("Die Sperrdatei %1 kann nicht angelegt werden; die "
                                             "Mitarbeitertabelle %2 bleibt unverändert.")
                                  .arg(shown(lockPath), shown(tablePath)));
    }

private:
    QLockFile m_lock;
};

QByteArray encodedText(const QString &text, int width, const char *field, const QString &path)
{
    const QByteArray bytes = platform::encodeAnsi(text);
    if (platform::decodeAnsi(bytes) != text)
        throw StaffTableError(QStringLiteral("„%1“ enthält Zeichen, die die Mitarbeitertabelle "
                                             "%2 nicht speichern kann.")
                                  .arg(text, shown(path)));
    if (bytes.size() > width)
        throw StaffTableError(QStringLiteral("„%1“ ist zu lang für das Feld %2 (höchstens %3 "
                                             "Zeichen).")
                                  .arg(text, QLatin1String(field))
                                  .arg(width));
    return bytes;
}

void appendRow(Image &image, const StaffRow &row, const QString &path)
{
    int length = 1;
    for (const Field &f : image.fields)
        length += f.width;
    image.records.append(QByteArray(length, ' '));
    const int at = int(image.records.size()) - 1;
    const auto put = [&](int field, const QString &text, const char *name) {
        setField(image, at, field, encodedText(text, image.fields[field].width, name, path), path);
    };
    put(image.vorname, row.vorname, "vorname");
    put(image.name, row.name, "name");
    put(image.kuerzel, row.kuerzel, "kuerzel");
    setField(image, at, image.pw, row.pw, path);
}

} // namespace

QString shortCodeFault(const QString &code)
{
    const QString wanted = normalisedCode(code);
    bool usable = wanted != u"." && wanted != u"..";
    for (const QChar c : wanted)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            usable = false;
    if (usable)
        return {};
    return QStringLiteral("Das Kürzel „%1“ kann nicht verwendet werden: ein Kürzel darf kein „/“, "
                          "kein „\\“ und keine Steuerzeichen enthalten und nicht „.“ oder „..“ "
                          "sein.")
        .arg(visibleCode(wanted));
}

StaffTable::StaffTable(const QString &path) : m_path(path) {}

QString StaffTable::officePath()
{
    return platform::programFolder() + QStringLiteral("system/ma.dbf");
}

QString StaffTable::temporaryPath() const
{
    // shapelib always names the file it creates "<base>.dbf".
    const QFileInfo info(m_path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".neu.dbf"));
}

QString StaffTable::lockPath() const
{
    return m_path + QStringLiteral(".lock");
}

QList<StaffRow> StaffTable::rows() const
{
    const Image image = readImage(m_path);
    QList<StaffRow> result;
    for (const QByteArray &record : image.records)
        if (!isDeleted(record))
            result.append(rowOf(image, record));
    return result;
}

QList<StaffRow> StaffTable::findByShortCode(const QString &entered) const
{
    const Image image = readImage(m_path);
    QList<StaffRow> result;
    for (int i : matchingRecords(image, entered))
        result.append(rowOf(image, image.records[i]));
    return result;
}

int StaffTable::passwordWidth() const
{
    OpenTable table;
    const Image image = readHeader(m_path, table);
    return image.fields[image.pw].width;
}

void StaffTable::setBeforeOpenForTesting(std::function<void(int)> hook)
{
    g_beforeOpen = std::move(hook);
}

void StaffTable::setLockWait(std::chrono::milliseconds wait)
{
    m_lockWait = std::max(wait, std::chrono::milliseconds(0));
}

void StaffTable::writePassword(const QString &shortCode, const QByteArray &pw) const
{
    const TableLock lock(lockPath(), m_path, m_lockWait);
    // Read again under the lock: a row another workstation changed meanwhile is kept.
    Image image = widened(inWindows1252(readImage(m_path), m_path));
    const QList<int> found = matchingRecords(image, shortCode);
    if (found.size() != 1)
        throw StaffTableError(QStringLiteral("Der Benutzer %1 steht nicht genau einmal in der "
                                             "Mitarbeitertabelle %2.")
                                  .arg(normalisedCode(shortCode), shown(m_path)));
    setField(image, found.first(), image.pw, pw, m_path);
    writeImage(image, m_path, temporaryPath());
}

void StaffTable::addRow(const StaffRow &row) const
{
    if (normalisedCode(row.kuerzel).isEmpty())
        throw StaffTableError(QStringLiteral("Das Kürzel darf nicht leer sein."));
    checkShortCode(row.kuerzel);
    const TableLock lock(lockPath(), m_path, m_lockWait);
    Image image = widened(inWindows1252(readImage(m_path), m_path));
    if (!matchingRecords(image, row.kuerzel).isEmpty())
        throw StaffTableError(QStringLiteral("Das Kürzel %1 steht schon in der "
                                             "Mitarbeitertabelle %2.")
                                  .arg(normalisedCode(row.kuerzel), shown(m_path)));
    appendRow(image, row, m_path);
    writeImage(image, m_path, temporaryPath());
}

void StaffTable::replaceWith(const QString &written) const
{
    putInPlace(written, m_path);
}

void StaffTable::create(const QString &path, const QList<StaffRow> &rows)
{
    const StaffTable table(path);
    const TableLock lock(table.lockPath(), path, table.lockWait());
    if (QFileInfo::exists(path))
        throw StaffTableError(
            QStringLiteral("Die Mitarbeitertabelle %1 gibt es schon.").arg(shown(path)));
    Image image;
    const auto add = [&](const char *name, int width) {
        Field f;
        f.name = name;
        f.width = width;
        f.offset = image.fields.isEmpty()
                       ? 1
                       : image.fields.constLast().offset + image.fields.constLast().width;
        image.fields.append(f);
        return int(image.fields.size()) - 1;
    };
    image.vorname = add("vorname", kNameWidth);
    image.name = add("name", kNameWidth);
    image.kuerzel = add("kuerzel", kShortCodeWidth);
    image.pw = add("pw", kPasswordWidth);
    image.languageDriver = kAnsiDriver;
    QList<QString> codes;
    for (const StaffRow &row : rows) {
        const QString code = normalisedCode(row.kuerzel);
        if (code.isEmpty())
            throw StaffTableError(QStringLiteral("Das Kürzel darf nicht leer sein."));
        checkShortCode(code);
        if (codes.contains(code))
            throw StaffTableError(QStringLiteral("Das Kürzel %1 kommt zweimal vor.").arg(code));
        codes.append(code);
        appendRow(image, row, path);
    }
    writeImage(image, path, table.temporaryPath());
}

} // namespace app
