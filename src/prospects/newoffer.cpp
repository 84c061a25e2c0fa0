#include "prospects/newoffer.h"

#include "app/rights.h"
#include "data/schema.h"
#include "dispatch/markers.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/dialogs/messagedlg.h"
#include "prospects/fneuinteressent.h"
#include "prospects/recordrules.h"

#include <QLineEdit>

namespace prospects {

namespace {

constexpr int kRightNewOffer = 35;

// Closes the check's query and forgets its statement however the check ends.
struct EmptiedAfterwards
{
    platform::db::Query &query;
    ~EmptiedAfterwards()
    {
        try {
            query.setSql(QString());
            query.setFirstRowOnly(false);
        } catch (const std::exception &) {
        }
    }
};

} // namespace

QString duplicateCheckSql(bool looseFax)
{
    // Both forms go through the index on the number without separators; the rows equal to the
    // text as typed come first.
    return QStringLiteral("select telefax, kdnr, Name from FaxAdresse where %1 = :digits")
               .arg(data::schema::faxDigitsSql()) +
           (looseFax ? QStringLiteral(" order by case when Telefax = :fax then 0 else 1 end")
                     // Written as an expression: SQLite would put the text in place of the
                     // column in the index term and no longer see the index.
                     : QStringLiteral(" and Telefax || '' = :fax"));
}

QString duplicateMailCheckSql()
{
    return QStringLiteral("select telefax, kdnr, Name from FaxAdresse where %1 = lower(:mail)")
        .arg(data::schema::mailSql());
}

NewOffer::NewOffer(RecordRules &rules, platform::db::Table &adresse,
                   platform::db::Database &angebot, platform::db::Query &insquery, QObject *parent)
    : QObject(parent), m_rules(rules), m_adresse(adresse), m_angebot(angebot), m_insquery(insquery)
{
}

NewOffer::~NewOffer()
{
    destroyDialog();
}

TFneuInteressent *NewOffer::dialog() const
{
    return m_dialog;
}

void NewOffer::dropUnstoredInsert()
{
    if (m_adresse.state() != platform::db::RecordSet::State::Insert)
        return;
    try {
        m_adresse.cancel();
    } catch (const std::exception &) {
        // Cancelling reads the table again; it fails where the first error did, which is shown.
    }
}

void NewOffer::destroyDialog()
{
    delete m_dialog.data();
    m_dialog = nullptr;
}

void NewOffer::SpeedButton10Click()
{
    if (!app::checkRight(kRightNewOffer))
        return;
    m_rules.postIfPending();
    if (!m_dialog)
        m_dialog = new TFneuInteressent;
    if (m_dialog->exec() != QDialog::Accepted)
        return;
    checkAndCreate(m_dialog->Fax->text(), m_dialog->versandIndex());
}

void NewOffer::ensureIndex()
{
    // Databases made before the index get it here, once per run; two workstations may try at
    // once, which the write lock settles.
    if (m_indexChecked || m_angebot.inTransaction())
        return;
    m_indexChecked = true;
    for (auto ensure : {data::schema::ensureFaxDigitsIndex, data::schema::ensureMailIndex}) {
        try {
            ensure(m_angebot);
        } catch (const platform::db::DatabaseError &) {
            // The index only makes the check fast (a read-only database, a user without the
            // right to make one): the check itself finds the same rows without it.
        }
    }
}

DuplicateFound findDuplicate(platform::db::Query &query, platform::db::Database &db,
                             const QString &text, bool mail)
{
    // A null text would be bound as NULL, and an empty entry must find an empty stored value.
    const auto bound = [](const QString &s) { return s.isNull() ? QStringLiteral("") : s; };

    EmptiedAfterwards emptied{query};
    query.close();
    query.setDatabase(&db);
    // Only the first match is shown: one row, the statement prepared once per connection.
    query.setFirstRowOnly(true);
    if (mail) {
        // An address is looked up among the stored addresses, whatever their case.
        query.setSql(duplicateMailCheckSql());
        query.setParam(QStringLiteral("mail"), bound(text));
    } else {
        // The text as entered must equal a stored fax number; a fax number also matches one
        // stored with blanks or separators. An entry without any digit left matches only itself.
        const QString digits = data::schema::faxDigits(text);
        query.setSql(duplicateCheckSql(!digits.isEmpty()));
        query.setParam(QStringLiteral("digits"), bound(digits));
        query.setParam(QStringLiteral("fax"), bound(text));
    }
    query.open();
    DuplicateFound found;
    if (!query.isEmpty()) {
        found.any = true;
        const platform::db::Field kdnr = query.field(QStringLiteral("kdnr"));
        if (!kdnr.isNull())
            found.kdnr = kdnr.asInteger();
        found.name = query.field(QStringLiteral("Name")).asString();
    }
    return found;
}

NewOffer::Found NewOffer::lookUp(const QString &text, int kind)
{
    ensureIndex();
    return findDuplicate(m_insquery, m_angebot, text, kind == TFneuInteressent::KindMail);
}

bool NewOffer::checkAndCreate(const QString &text, int kind)
{
    const Found found = lookUp(text, kind);
    if (found.any) {
        const QString number =
            found.kdnr.isValid() ? QString::number(found.kdnr.toLongLong()) : QString();
        const QString question =
            QStringLiteral("Faxnummer \"%1\" (KD-Nr: %2, %3) ist schon vorhanden! Trotzdem "
                           "anlegen? (Abbrechen zeigt Kundendaten an)")
                .arg(text, number, found.name);
        const platform::MsgButton answer = platform::MessageDlg(
            question, platform::MsgKind::Confirmation,
            platform::MsgButton::Yes | platform::MsgButton::No | platform::MsgButton::Cancel);
        if (answer == platform::MsgButton::Cancel) {
            m_adresse.locate(QStringLiteral("KDNr"), found.kdnr);
            return false;
        }
        if (answer != platform::MsgButton::Yes)
            return false;
    }

    // A new record already pending is the user's own: it is never dropped here.
    const bool wasInserting = m_adresse.state() == platform::db::RecordSet::State::Insert;
    try {
        m_rules.insertNew();
    } catch (...) {
        // A record that could not be numbered and stored is no new offer: the window goes back
        // to the record it showed, and the next "Anlegen" starts afresh.
        if (!wasInserting)
            dropUnstoredInsert();
        throw;
    }
    const bool mail = kind == TFneuInteressent::KindMail;
    m_adresse.field(mail ? QStringLiteral("email") : QStringLiteral("Telefax")).setAsString(text);
    m_adresse.field(QStringLiteral("Versandart"))
        .setAsInteger(mail ? dispatch::MarkerMail : dispatch::MarkerFax);
    if (m_dialog)
        m_dialog->Fax->clear();
    emit created();
    return true;
}

} // namespace prospects
