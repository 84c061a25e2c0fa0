/*
 * Writes a batch as a semicolon-separated UTF-8 file in the folder Serienbrief, and opens letter
 * documents. MailMergeRecords builds the lines row by row from the engine's values; writeMailMerge
 * puts the header before them and saves the file. Header and records must keep the same column
 * order, the one mailMergeFields gives. A second writeMailMerge takes records as string lists and
 * brings them into the same line form first. openLetterDocument finds the file a configured value
 * means and tells the user when it is missing or cannot be opened.
 */
#include "dispatch/mailmerge.h"

#include "platform/core/errors.h"
#include "platform/core/programfolder.h"
#include "platform/dialogs/messagedlg.h"
#include "platform/shell/documentopener.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace dispatch {

QStringList mailMergeFields()
{
    // The order is that of the columns in the file. WriteProtocol also selects by these names, so
    // each must be a field of FaxAdresse.
    return {
        QStringLiteral("KDNr"),       QStringLiteral("Anrede"),     QStringLiteral("Vorname"),
        QStringLiteral("Name"),       QStringLiteral("Name2"),      QStringLiteral("Strasse"),
        QStringLiteral("PLZ"),        QStringLiteral("Ort"),        QStringLiteral("Telefax"),
        QStringLiteral("email"),      QStringLiteral("Telefon"),    QStringLiteral("Typ"),
        QStringLiteral("Rubrik"),     QStringLiteral("Laufzeit"),   QStringLiteral("Preis"),
        QStringLiteral("Folgemonat"), QStringLiteral("Laufzeit2"),  QStringLiteral("Preis2"),
        QStringLiteral("Groesse"),    QStringLiteral("Vermittler"), QStringLiteral("Bearbeiter")};
}

QString csvField(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    // The text a"b becomes "a""b", and an empty text becomes a pair of quotes. Semicolons and line
    // breaks stay as they are, held together by the quotes.
    return u'"' + quoted + u'"';
}

// Each entry of at is an index into types and into the row alike, so both must follow the column
// order of the SELECT.
MailMergeRecords::MailMergeRecords(QVector<platform::db::FieldType> types, QVector<int> at)
    : m_types(std::move(types)), m_at(std::move(at))
{
}

void MailMergeRecords::append(const platform::db::RawRow &row)
{
    // k is the place in the file, m_at[k] the place in the row: for WriteProtocol's columns, Name
    // is field 3 of the file and column 2 of the row.
    for (qsizetype k = 0; k < m_at.size(); ++k) {
        if (k)
            m_lines += ';';
        // appendValue only appends, so the shared buffer has to be emptied for each field.
        m_value.clear();
        m_convert.appendValue(m_value, m_types[m_at[k]], row, m_at[k], BatchText::Encoding::Utf8);
        appendCsvField(m_lines, QByteArrayView(m_value.data(), qsizetype(m_value.size())));
    }
    m_lines += "\r\n";
    ++m_count;
}

QByteArray MailMergeRecords::bytes() const
{
    // The result points into m_lines without a copy: it holds only while this object lives and no
    // further row is appended.
    return QByteArray::fromRawData(m_lines.data(), qsizetype(m_lines.size()));
}

namespace {

QByteArray mergeLine(const QStringList &fields)
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString &f : fields)
        out.append(csvField(f));
    return out.join(u';').toUtf8() + "\r\n";
}

// A value of the document key that is a relative path counts from the program folder; a URL
// or an absolute path goes as it stands.
bool isUrl(const QString &value)
{
    const QUrl url(value, QUrl::StrictMode);
    // A scheme of one letter is taken for a drive: "C:/Briefe/a.odt" parses with the scheme "c"
    // and counts as a path, as does "Briefe/a.odt", which has none.
    return url.isValid() && url.scheme().size() > 1;
}

} // namespace

QString writeMailMerge(const QString &folder, const QString &documentKey,
                       const QVector<QStringList> &records)
{
    QByteArray lines;
    for (const QStringList &record : records)
        lines += mergeLine(record);
    return writeMailMerge(folder, documentKey, lines);
}

QString writeMailMerge(const QString &folder, const QString &documentKey, const QByteArray &lines)
{
    const QDir base(folder);
    // The result is not checked here; when the folder cannot be made, opening the file below fails
    // and reports it.
    base.mkpath(QStringLiteral("Serienbrief"));
    // The key comes from two text lists; a "/" in it must not reach another folder.
    QString name = documentKey;
    // The key "A/B-Fax" gives the file name "A_B-Fax.csv".
    name.replace(u'/', u'_');
    name.replace(u'\\', u'_');
    const QString path =
        base.filePath(QStringLiteral("Serienbrief/") + name + QStringLiteral(".csv"));
    // Always throws, so the code after each check runs only when the step went well.
    const auto fail = [&](const QString &reason) {
        throw platform::Error(QStringLiteral("Die Serienbriefdatei „%1“ kann nicht geschrieben "
                                             "werden: %2")
                                  .arg(QDir::toNativeSeparators(path), reason));
    };
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure on the way
    // leaves an earlier file of this name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    // The mark tells Word and LibreOffice that the file is UTF-8.
    const QByteArray header = "\xEF\xBB\xBF" + mergeLine(mailMergeFields());
    // A short write counts as a failure too; the order puts the header before the records, and
    // commit runs only after both are complete.
    if (file.write(header) != header.size() || file.write(lines) != lines.size() || !file.commit())
        fail(file.errorString());
    return path;
}

bool openLetterDocument(const QString &value, const QString &documentKey)
{
    // A missing key: the desktop is asked, opens nothing, and nothing is said.
    if (value == u"*" || value.trimmed().isEmpty())
        return platform::openDocument(value);
    QString target = value;
    // A URL skips the path and existence checks and goes to the desktop unchanged.
    if (!isUrl(value)) {
        if (!QDir::isAbsolutePath(value))
            target = QDir(platform::programFolder()).absoluteFilePath(value);
        // False for a folder as well as for a missing file, so both get this warning, which names
        // the full path looked for.
        if (!QFileInfo(target).isFile()) {
            platform::MessageDlg(QStringLiteral("Das Serienbrief-Dokument „%1“ gibt es nicht. "
                                                "Bitte in kalvor.ini, Abschnitt [Word], den "
                                                "Eintrag „%2“ prüfen.")
                                     .arg(QDir::toNativeSeparators(target), documentKey),
                                 platform::MsgKind::Warning, platform::MsgButton::Ok);
            return false;
        }
    }
    if (platform::openDocument(target))
        return true;
    platform::MessageDlg(QStringLiteral("Das Serienbrief-Dokument „%1“ kann nicht geöffnet "
                                        "werden: Für diese Art Dokument ist kein Programm "
                                        "eingerichtet (xdg-open und LibreOffice Writer).")
                             .arg(QDir::toNativeSeparators(target)),
                         platform::MsgKind::Warning, platform::MsgButton::Ok);
    return false;
}

} // namespace dispatch
