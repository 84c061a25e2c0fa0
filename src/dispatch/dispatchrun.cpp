/*
 * Turns one batch of marked FaxAdresse records into a protocol file and a mail-merge file, opens
 * the letter document and, once the user agrees, sets the records' Versandart back to 0.
 * RunDispatch chains these steps: WriteProtocol, openLetterDocument, ClearMarkers. They share the
 * batch lock, which WriteProtocol takes and ClearMarkers frees, and the remembered ids with their
 * number and type. ClearMarkers limits itself to those ids only when WriteProtocol has run before
 * it for the same number and type.
 */
#include "dispatch/dispatchrun.h"

#include "app/kalvorini.h"
#include "app/rights.h"
#include "data/schema.h"
#include "dispatch/batchtext.h"
#include "dispatch/mailmerge.h"
#include "dispatch/protocolfile.h"
#include "platform/core/clock.h"
#include "platform/core/programfolder.h"
#include "platform/core/systemreason.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/rawrows.h"
#include "platform/db/recordset.h"
#include "platform/db/runlock.h"
#include "platform/dialogs/messagedlg.h"
#include "platform/shell/documentopener.h"
#include "platform/text/ansitext.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <cerrno>

namespace dispatch {

namespace {

using platform::db::FieldType;

QString nowText()
{
    return protocolDateTime(platform::Clock::now());
}

} // namespace

QString markerName(int number)
{
    // A number outside 0 to 3 gives a null string, not an error.
    switch (number) {
    case 0:
        return QStringLiteral("Versand-Marker");
    case 1:
        return QStringLiteral("Fax-Marker");
    case 2:
        return QStringLiteral("Email-Marker");
    case 3:
        return QStringLiteral("Post-Marker");
    default:
        return {};
    }
}

// Both the database and the record set are kept as references, so they must outlive this object.
DispatchRun::DispatchRun(platform::db::Database &angebot, platform::db::RecordSet &adresse,
                         app::CurrentUser user, QObject *parent)
    : QObject(parent), m_angebot(angebot), m_adresse(adresse), m_user(std::move(user))
{
}

// Defined here because the header only forward-declares RunLock, and the unique_ptr needs the
// complete type to delete it.
DispatchRun::~DispatchRun() = default;

void DispatchRun::takeBatch(int number, const QString &typeText)
{
    // The object holds at most one lock; while it has one, the call returns and takes no other.
    if (m_batchLock)
        return;
    // Number and type are part of the lock's name: number 2 and type "Auto" give "Versand 2 Auto",
    // so a batch of another number or type has a name of its own.
    auto lock = std::make_unique<platform::db::RunLock>(
        m_angebot, QStringLiteral("Versand %1 %2").arg(number).arg(typeText));
    platform::db::RunLock::Holder holder;
    if (!lock->tryTake(m_user.shortCode, &holder)) {
        // The holder's name can be missing; the message then says only that the run is at another
        // workstation.
        const QString who =
            holder.who.isEmpty()
                ? QStringLiteral("an einem anderen Arbeitsplatz")
                : QStringLiteral("von %1 am %2").arg(holder.who, protocolDateTime(holder.since));
        throw platform::Error(
            QStringLiteral("Der Versand der %1 für den Typ „%2“ läuft schon: gestartet %3. Er kann "
                           "erst wieder beginnen, wenn dort die Frage nach dem Löschen der Marker "
                           "beantwortet ist.")
                .arg(markerName(number), typeText, who));
    }
    // Stored only after it was taken: when the lock is refused, the throw destroys the local one
    // and m_batchLock stays empty.
    m_batchLock = std::move(lock);
}

void DispatchRun::RunDispatch(int number, const QString &typeText, const QString &dispatchText)
{
    if (!app::checkRight(49))
        return;
    // WriteProtocol selects by SQL from the database, which does not see an edit still pending in
    // the record set.
    if (m_adresse.isPending())
        m_adresse.post();
    // Type "Auto" and dispatch text "Fax" give "Auto-Fax". The key names the mail-merge file and
    // appears in the warning about a missing document.
    const QString documentKey = QStringLiteral("%1-%2").arg(typeText, dispatchText);
    // The whole value goes to the desktop: a path cut short would open another file or none.
    const QString document = app::readDispatchDocument(typeText, dispatchText);
    // A run that stops on the way frees its batch.
    auto freeBatch = qScopeGuard([this] { m_batchLock.reset(); });
    const QString protocol = WriteProtocol(number, typeText, documentKey);
    // The result is not used: the clearing question follows even when no document opened, and
    // answering No keeps the markers.
    openLetterDocument(document, documentKey);
    // Frees the lock itself, so the guard above then resets an empty pointer, which does nothing.
    ClearMarkers(number, typeText, protocol);
}

QString DispatchRun::WriteProtocol(int number, const QString &typeText, const QString &documentKey)
{
    const data::TableDef def = data::schema::faxAdresse();
    // The places of these five are fixed: column 0 is the id for the batch, columns 1 to 4 are the
    // protocol's fields in their order. Further columns may only follow them.
    QStringList columns = {QStringLiteral("id"), QStringLiteral("KDNr"), QStringLiteral("Name"),
                           QStringLiteral("angelegt"), QStringLiteral("Bearbeiter")};
    const QStringList merge = mailMergeFields();
    // KDNr, Name and Bearbeiter are there already and are not selected twice, so the 21 merge
    // fields add 18 columns, 23 in all.
    for (const QString &field : merge)
        if (!columns.contains(field, Qt::CaseInsensitive))
            columns.append(field);
    QVector<FieldType> types;
    // Runs parallel to columns; each name must be a field of the table definition.
    for (const QString &column : columns)
        types.append(def.field(column)->type);
    QVector<int> mergeAt;
    // Where each merge field stands in the SELECT: KDNr at 1, Name at 2, Anrede at 5. indexOf
    // minds upper and lower case, unlike the check above, so a field named in both lists must be
    // spelled the same or its place would be -1.
    for (const QString &field : merge)
        mergeAt.append(int(columns.indexOf(field)));

    // Taken before the rows are selected, so that a refused run has read and written nothing.
    takeBatch(number, typeText);
    auto freeBatch = qScopeGuard([this] { m_batchLock.reset(); });
    const QString folder = platform::programFolder();
    // This changes the working folder of the whole process, and it stays changed after the run.
    if (!QDir::setCurrent(folder))
        throw platform::Error(QStringLiteral("Der Programmordner „%1“ kann nicht zum "
                                             "Arbeitsordner werden.")
                                  .arg(QDir::toNativeSeparators(folder)));

    // The rows go straight from the engine into the two files' lines, each value converted once.
    std::string protocolLines;
    appendProtocolField(
        protocolLines,
        platform::encodeAnsi(QStringLiteral("Protokoll erstellt von %1 am %2 erstellt")
                                 .arg(m_user.displayName, nowText())));
    protocolLines += "\r\n";
    MailMergeRecords records(types, mergeAt);
    QVector<qint64> batch;
    std::string texts;
    BatchText convert;
    // Offset and length of each protocol column within texts. Views are made only when needed,
    // because texts may move in memory while it grows.
    QVector<std::pair<qsizetype, qsizetype>> spans(columns.size());
    const auto span = [&](int i) {
        return QByteArrayView(texts.data() + spans[i].first, spans[i].second);
    };
    platform::db::forEachRow(
        m_angebot,
        QStringLiteral("SELECT %1 FROM FaxAdresse WHERE Versandart = ? AND Typ = ?")
            .arg(columns.join(QStringLiteral(", "))),
        {number, typeText}, [&](const platform::db::RawRow &row) {
            texts.clear();
            for (int i = 0; i <= 4; ++i) {
                const qsizetype from = qsizetype(texts.size());
                convert.appendValue(texts, types[i], row, i);
                // If the id gives "17" and KDNr "K5", the spans are {0, 2} and {2, 2}.
                spans[i] = {from, qsizetype(texts.size()) - from};
            }
            batch.append(row.kind(0) == platform::db::RawKind::Float ? row.raw(0).toLongLong()
                                                                     : row.integer(0));
            // The id goes into batch, not into the line. The fourth field is followed by the CR
            // that the LF below completes to a line end.
            for (int i = 1; i <= 4; ++i) {
                appendProtocolField(protocolLines, span(i));
                protocolLines += i < 4 ? ';' : '\r';
            }
            protocolLines += '\n';
            records.append(row);
        });

    // Both files are made only after every row has been read, so a failing query leaves neither
    // behind.
    const QString protocol =
        ProtocolFile::create(folder, m_user.shortCode, platform::Clock::now().date());
    // Complete and closed before anything reads it.
    ProtocolFile::write(
        QDir(folder).filePath(protocol),
        QByteArray::fromRawData(protocolLines.data(), qsizetype(protocolLines.size())), false);
    writeMailMerge(folder, documentKey, records.bytes());
    // Remembered only once both files are written; ClearMarkers compares number and type with
    // these.
    m_batch = batch;
    m_batchNumber = number;
    m_batchType = typeText;

    platform::MessageDlg(
        QStringLiteral("%1 Angebote werden jetzt in Word verarbeitet!").arg(batch.size()),
        platform::MsgKind::Information, platform::MsgButton::Ok);
    // From here the lock outlives this call, until ClearMarkers or the guard in RunDispatch frees
    // it.
    freeBatch.dismiss();
    return protocol;
}

void DispatchRun::ClearMarkers(int number, const QString &typeText, const QString &protocolPath)
{
    const QString path =
        protocolPath.isEmpty() ? QString() : QDir(platform::programFolder()).filePath(protocolPath);
    // Without a path or without the file, writeLine does nothing and the clearing goes on
    // unlogged.
    const bool logged = !path.isEmpty() && QFile::exists(path);
    // Whatever happens here, the batch is free again afterwards.
    auto freeBatch = qScopeGuard([this] { m_batchLock.reset(); });
    if (m_adresse.isPending())
        m_adresse.post();
    // Opened before the question, so a protocol that cannot be opened stops the step while all
    // markers still stand.
    QFile log(path);
    // Unbuffered: a line is with the system once written, and a failed one can be cut off.
    if (logged && !log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw platform::Error(
            QStringLiteral("Die Protokolldatei „%1“ kann nicht geöffnet "
                           "werden: %2")
                .arg(QDir::toNativeSeparators(path), platform::fileReason(log, errno)));
    const auto writeLine = [&](const QString &line) {
        if (!logged)
            return;
        const QByteArray bytes = platform::encodeAnsi(line) + "\r\n";
        // Reset so that an older error is not reported as the reason; the value is saved right
        // after the failure, before other calls can change it.
        errno = 0;
        if (log.write(bytes) != bytes.size() || !log.flush()) {
            const int error = errno;
            throw platform::Error(
                QStringLiteral("Die Protokolldatei „%1“ kann nicht "
                               "geschrieben werden: %2")
                    .arg(QDir::toNativeSeparators(path), platform::fileReason(log, error)));
        }
    };

    const platform::MsgButton answer = platform::MessageDlg(
        QStringLiteral("Wollen Sie wirklich alle %1 löschen?").arg(markerName(number)),
        platform::MsgKind::Confirmation, platform::MsgButton::Yes | platform::MsgButton::No);
    // The batch stays remembered after a No, so a later call with its protocol, number and type
    // still clears just those ids.
    if (answer != platform::MsgButton::Yes) {
        writeLine(QStringLiteral("Löschung der Marker wurde nicht bestätigt."));
        return;
    }

    {
        platform::db::Transaction tx(m_angebot);
        // Versandart 0 is the cleared state, so 0 or a negative number means no single batch:
        // every record is cleared and typeText plays no part.
        if (number <= 0) {
            m_angebot.run(QStringLiteral("UPDATE FaxAdresse SET Versandart = 0"), {});
        } else if (!protocolPath.isEmpty() && number == m_batchNumber && typeText == m_batchType) {
            // Just what the protocol lists: a record marked meanwhile waits for the next run.
            // The ids go in one value, as a list the statement unpacks, in one statement.
            platform::db::Query clear(
                &m_angebot,
                QStringLiteral("UPDATE FaxAdresse SET Versandart = 0 WHERE "
                               "Versandart = :number AND Typ = :type AND ") +
                    m_angebot.idListCondition(QStringLiteral("id"), QStringLiteral(":ids")));
            // Number and type are checked beside the ids, so a listed record that has since been
            // given another marker or type keeps it.
            clear.setParam(QStringLiteral("number"), number);
            clear.setParam(QStringLiteral("type"), typeText);
            clear.setParam(QStringLiteral("ids"), m_angebot.idListValue(m_batch));
            clear.execSql();
        } else {
            // Without a protocol path, or for another number or type than the remembered one,
            // every record that matches now is cleared.
            m_angebot.run(QStringLiteral("UPDATE FaxAdresse SET Versandart = 0 WHERE "
                                         "Versandart = ? AND Typ = ?"),
                          {number, typeText});
        }
        // The protocol says so before the clearing is stored; when the line cannot be written
        // the markers stay, and when storing fails the line goes again.
        const qint64 before = logged ? log.size() : 0;
        try {
            writeLine(QStringLiteral("Marker %1 um %2 gelöscht.").arg(number).arg(nowText()));
            tx.commit();
        } catch (...) {
            // With 500 bytes before the line and 540 after it, the file goes back to 500; this
            // also removes a half-written line. A sequential device cannot be cut.
            if (logged && !log.isSequential())
                log.resize(before);
            throw;
        }
    }
    // Forgotten only after the commit. Since the branch above is reached with positive numbers
    // only, -1 matches none of them, and the old type text can stay.
    m_batch.clear();
    m_batchNumber = -1;
    // Sent after the transaction's block, so a slot reads the stored state. Directly connected
    // slots still run under the batch lock, which is freed on return.
    emit markersCleared();
}

} // namespace dispatch
