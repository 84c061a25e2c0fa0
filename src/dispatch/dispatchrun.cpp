#include "dispatch/dispatchrun.h"

#include "app/kalvorini.h"
#include "data/schema.h"
#include "dispatch/mailmerge.h"
#include "dispatch/protocolfile.h"
#include "platform/core/clock.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/dialogs/messagedlg.h"
#include "platform/shell/documentopener.h"
#include "platform/shell/programfolder.h"
#include "platform/text/ansitext.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

namespace dispatch {

namespace {

using platform::db::FieldType;

// Ids per clearing statement: few statements for a large batch, few bound values for each.
constexpr int kClearChunk = 500;

QString amountText(FieldType type, const QVariant &held)
{
    if (!held.isValid())
        return {};
    const double value = type == FieldType::Currency ? double(held.toLongLong()) / 10000.0
                                                     : held.toDouble();
    return QLocale(QLocale::German, QLocale::Germany).toString(value, 'f', 2);
}

// A value of the document key that is a relative path counts from the program folder; a URL
// or an absolute path goes as it stands.
QString documentTarget(const QString &value)
{
    const QUrl url(value, QUrl::StrictMode);
    if ((url.isValid() && url.scheme().size() > 1) || value == u"*" ||
        QDir::isAbsolutePath(value))
        return value;
    return QDir(platform::programFolder()).absoluteFilePath(value);
}

QString nowText()
{
    return protocolDateTime(platform::Clock::now());
}

} // namespace

QString markerName(int number)
{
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

DispatchRun::DispatchRun(platform::db::Database &angebot, app::CurrentUser user, Hooks hooks)
    : m_angebot(angebot), m_user(std::move(user)), m_hooks(std::move(hooks))
{
}

void DispatchRun::RunDispatch(int number, const QString &typeText, const QString &dispatchText)
{
    if (m_hooks.checkRight && !m_hooks.checkRight(49))
        return;
    if (m_hooks.postIfPending)
        m_hooks.postIfPending();
    const QString documentKey = QStringLiteral("%1-%2").arg(typeText, dispatchText);
    // The whole value goes to the desktop: a path cut short would open another file or none.
    const QString document = app::readDispatchDocument(typeText, dispatchText);
    const QString protocol = WriteProtocol(number, typeText, documentKey);
    platform::openDocument(documentTarget(document));
    ClearMarkers(number, typeText, protocol);
}

QString DispatchRun::WriteProtocol(int number, const QString &typeText, const QString &documentKey)
{
    const data::TableDef def = data::schema::faxAdresse();
    QStringList columns = {QStringLiteral("id"), QStringLiteral("KDNr"), QStringLiteral("Name"),
                           QStringLiteral("angelegt"), QStringLiteral("Bearbeiter")};
    const QStringList merge = mailMergeFields();
    for (const QString &field : merge)
        if (!columns.contains(field, Qt::CaseInsensitive))
            columns.append(field);
    QVector<FieldType> types;
    for (const QString &column : columns)
        types.append(def.field(column)->type);

    QSqlQuery query = m_angebot.run(
        QStringLiteral("SELECT %1 FROM FaxAdresse WHERE Versandart = ? AND Typ = ?")
            .arg(columns.join(QStringLiteral(", "))),
        {number, typeText});

    const QString folder = platform::programFolder();
    if (!QDir::setCurrent(folder))
        throw platform::Error(QStringLiteral("Der Programmordner „%1“ kann nicht zum "
                                             "Arbeitsordner werden.")
                                  .arg(QDir::toNativeSeparators(folder)));

    QStringList lines = {QStringLiteral("Protokoll erstellt von %1 am %2 erstellt")
                             .arg(m_user.displayName, nowText())};
    QVector<QStringList> records;
    QVector<qint64> batch;
    while (query.next()) {
        QStringList texts;
        texts.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant held = platform::db::value::fromDb(types[i], query.value(i));
            texts.append(types[i] == FieldType::Currency || types[i] == FieldType::Float
                             ? amountText(types[i], held)
                             : platform::db::value::toText(types[i], held));
        }
        batch.append(query.value(0).toLongLong());
        lines.append(QStringList{texts[1], texts[2], texts[3], texts[4]}.join(u';'));
        QStringList record;
        record.reserve(merge.size());
        for (const QString &field : merge)
            record.append(texts[columns.indexOf(field)]);
        records.append(record);
    }
    query.finish();

    const QString protocol = ProtocolFile::create(folder, m_user.shortCode, platform::Clock::now().date());
    // Complete and closed before anything reads it.
    ProtocolFile::write(QDir(folder).filePath(protocol), lines, false);
    writeMailMerge(folder, documentKey, records);
    m_batch = batch;
    m_batchNumber = number;
    m_batchType = typeText;

    platform::MessageDlg(QStringLiteral("%1 Angebote werden jetzt in Word verarbeitet!")
                             .arg(batch.size()),
                         platform::MsgKind::Information, platform::MsgButton::Ok);
    return protocol;
}

void DispatchRun::ClearMarkers(int number, const QString &typeText, const QString &protocolPath)
{
    const QString path =
        protocolPath.isEmpty() ? QString() : QDir(platform::programFolder()).filePath(protocolPath);
    const bool logged = !path.isEmpty() && QFile::exists(path);
    if (m_hooks.postIfPending)
        m_hooks.postIfPending();
    QFile log(path);
    if (logged && !log.open(QIODevice::WriteOnly | QIODevice::Append))
        throw platform::Error(QStringLiteral("Die Protokolldatei „%1“ kann nicht geöffnet "
                                             "werden: %2")
                                  .arg(QDir::toNativeSeparators(path), log.errorString()));
    const auto writeLine = [&](const QString &line) {
        if (!logged)
            return;
        const QByteArray bytes = platform::encodeAnsi(line) + "\r\n";
        if (log.write(bytes) != bytes.size() || !log.flush())
            throw platform::Error(QStringLiteral("Die Protokolldatei „%1“ kann nicht "
                                                 "geschrieben werden: %2")
                                      .arg(QDir::toNativeSeparators(path), log.errorString()));
    };

    const platform::MsgButton answer = platform::MessageDlg(
        QStringLiteral("Wollen Sie wirklich alle %1 löschen?").arg(markerName(number)),
        platform::MsgKind::Confirmation, platform::MsgButton::Yes | platform::MsgButton::No);
    if (answer != platform::MsgButton::Yes) {
        writeLine(QStringLiteral("Löschung der Marker wurde nicht bestätigt."));
        return;
    }

    {
        platform::db::Transaction tx(m_angebot);
        if (number <= 0) {
            m_angebot.run(QStringLiteral("UPDATE FaxAdresse SET Versandart = 0"), {});
        } else if (!protocolPath.isEmpty() && number == m_batchNumber && typeText == m_batchType) {
            // Just what the protocol lists: a record marked meanwhile waits for the next run.
            for (int from = 0; from < m_batch.size(); from += kClearChunk) {
                const int count = std::min<int>(kClearChunk, int(m_batch.size()) - from);
                QVariantList values = {number, typeText};
                for (int i = 0; i < count; ++i)
                    values.append(m_batch[from + i]);
                m_angebot.run(QStringLiteral("UPDATE FaxAdresse SET Versandart = 0 WHERE "
                                             "Versandart = ? AND Typ = ? AND id IN (%1)")
                                  .arg(QStringList(count, QStringLiteral("?")).join(u',')),
                              values);
            }
        } else {
            m_angebot.run(QStringLiteral("UPDATE FaxAdresse SET Versandart = 0 WHERE "
                                         "Versandart = ? AND Typ = ?"),
                          {number, typeText});
        }
        tx.commit();
    }
    m_batch.clear();
    m_batchNumber = -1;
    if (m_hooks.afterClear)
        m_hooks.afterClear();
    writeLine(QStringLiteral("Marker %1 um %2 gelöscht.").arg(number).arg(nowText()));
}

} // namespace dispatch
