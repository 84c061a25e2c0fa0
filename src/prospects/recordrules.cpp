#include "prospects/recordrules.h"

#include "app/rights.h"
#include "platform/core/clock.h"
#include "platform/core/errors.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/dialogs/messagedlg.h"

#include <utility>

namespace prospects {

using platform::MsgButton;
using platform::MsgKind;

namespace {

// Every workstation that numbers a prospect takes this lock, so no two share a number.
const QString kNumberLock = QStringLiteral("FaxAdresse");

// The fields the insert defaults write before the immediate post.
const QStringList kDefaultFields{QStringLiteral("KDNr"), QStringLiteral("angelegt"),
                                 QStringLiteral("Versandart"), QStringLiteral("Interessent"),
                                 QStringLiteral("Bearbeiter")};

} // namespace

RecordRules::RecordRules(platform::db::Table &adresse, platform::db::Database &angebot,
                         QObject *parent)
    : QObject(parent), m_adresse(adresse), m_adresseAlive(&adresse), m_angebot(angebot)
{
    updatesql = new platform::db::Query(this);
    updatesql->setDatabase(&m_angebot);
    m_adresse.setAfterInsert([this] { AdresseAfterInsert(); });
    m_adresse.setBeforePost([this] { AdresseBeforePost(); });
    m_adresse.setAfterPost([this] { AdresseAfterPost(); });
    m_adresse.setAfterEdit([this] { AdresseAfterEdit(); });
}

RecordRules::~RecordRules()
{
    if (m_adresseAlive) {
        m_adresse.setAfterInsert({});
        m_adresse.setBeforePost({});
        m_adresse.setAfterPost({});
        m_adresse.setAfterEdit({});
    }
}

void RecordRules::setNumberRule(const QString &condition, int minimum)
{
    m_condition = condition;
    m_minimum = minimum;
}

void RecordRules::setUserCode(const QString &shortCode)
{
    m_userCode = shortCode;
}

void RecordRules::setFirstType(const QString &type)
{
    m_firstType = type;
}

qint64 RecordRules::nextCustomerNumber()
{
    // Replacing the text closes the query. The condition is the office's own SQL and goes in as
    // configured. Only the highest number is read: one row, through the index on KDNr, the
    // statement prepared once per connection while the condition stays the same.
    updatesql->setSql(QStringLiteral("select kdnr from faxadresse where kdnr ") + m_condition +
                      QStringLiteral(" order by kdnr desc limit 1"));
    updatesql->setFirstRowOnly(true);
    updatesql->open();
    const qint64 highest =
        updatesql->isEmpty() ? 0 : updatesql->field(QStringLiteral("kdnr")).asInteger();
    updatesql->close();
    return qMax(highest + 1, qint64(m_minimum));
}

void RecordRules::clearInsertDefaults()
{
    if (m_adresse.state() != platform::db::RecordSet::State::Insert)
        return;
    for (const QString &name : kDefaultFields)
        m_adresse.field(name).clear();
}

void RecordRules::AdresseAfterInsert()
{
    {
        // The number, the defaults and the first post are one step between workstations: the
        // next one to number sees this record already stored.
        platform::db::WriteLock lock(m_angebot, kNumberLock);
        m_lastLockWaitMs = lock.waitedMs();
        try {
            m_adresse.field(QStringLiteral("KDNr")).setAsInteger(nextCustomerNumber());
            m_adresse.field(QStringLiteral("angelegt")).setAsDateTime(platform::Clock::now());
            m_adresse.field(QStringLiteral("Versandart")).setAsInteger(1);
            m_adresse.field(QStringLiteral("Interessent")).setAsBoolean(true);
            m_adresse.field(QStringLiteral("Bearbeiter")).setAsString(m_userCode);
            m_nameCheck = false;
            m_adresse.post();
            // The edit begins while the record is still this transaction's own: no other
            // workstation can have changed it yet, so it starts from what the post stored.
            m_adresse.edit();
            lock.commit();
        } catch (...) {
            // A number that was never stored must not be saved later without the lock.
            m_nameCheck = true;
            clearInsertDefaults();
            // A record gone with the rolled-back transaction is no longer edited.
            if (!m_adresse.isPending())
                tellEditing(false);
            throw;
        }
    }
    // The type list shows the field: writing it chooses the list's first item there too.
    m_adresse.field(QStringLiteral("Typ")).setAsString(m_firstType);
}

void RecordRules::AdresseBeforePost()
{
    platform::db::Field preis2 = m_adresse.field(QStringLiteral("Preis2"));
    if (preis2.asFloat() == 0.0)
        preis2.clear();
    if (m_nameCheck && m_adresse.field(QStringLiteral("Name")).asString().isEmpty()) {
        platform::MessageDlg(QStringLiteral("Sie haben keinen Namen eingegeben!"), MsgKind::Error,
                             MsgButton::Ok);
        throw platform::Abort();
    }
    m_nameCheck = true;
}

void RecordRules::AdresseAfterPost()
{
    emit posted();
    tellEditing(false);
}

void RecordRules::AdresseAfterEdit()
{
    tellEditing(true);
}

void RecordRules::tellEditing(bool editing)
{
    if (m_editingHeld > 0)
        m_heldEditing = editing;
    else
        emit editingChanged(editing);
}

RecordRules::HeldEditing::HeldEditing(RecordRules &rules) : m_rules(rules)
{
    ++m_rules.m_editingHeld;
}

RecordRules::HeldEditing::~HeldEditing()
{
    if (--m_rules.m_editingHeld == 0) {
        if (const std::optional<bool> last = std::exchange(m_rules.m_heldEditing, std::nullopt))
            emit m_rules.editingChanged(*last);
    }
}

void RecordRules::insertNew()
{
    // Settled outside the lock: its name rule may stop here with a message.
    m_adresse.checkBrowseMode();
    // Numbered, stored and edited again in one step: the window shows the new record once, and
    // the save button its state at the end (not off after the post and on again for the edit).
    const HeldEditing editing(*this);
    platform::db::RecordSet::HeldSignals held(m_adresse);
    m_adresse.insert();
    held.release();
}

void RecordRules::postIfPending()
{
    if (m_adresse.isPending())
        m_adresse.post();
}

void RecordRules::cancel()
{
    m_adresse.cancel();
}

void RecordRules::deleteCurrent()
{
    if (!app::checkRight(41))
        return;
    const QString name = m_adresse.field(QStringLiteral("Name")).asString();
    const MsgButton answer = platform::MessageDlg(
        QStringLiteral("Wollen Sie den Interessenten \"%1\" wirklich löschen?").arg(name),
        MsgKind::Confirmation, MsgButton::Yes | MsgButton::No);
    if (answer == MsgButton::Yes)
        m_adresse.deleteRecord();
}

bool RecordRules::closeQuery()
{
    if (!m_adresse.isPending())
        return true;
    const MsgButton answer = platform::MessageDlg(
        QStringLiteral("Der Datensatz ist noch nicht gespeichert! Jetzt speichern?"),
        MsgKind::Warning, MsgButton::Yes | MsgButton::No | MsgButton::Cancel);
    switch (answer) {
    case MsgButton::Yes:
        try {
            m_adresse.post();
        } catch (const platform::Abort &) {
            return false;
        }
        return true;
    case MsgButton::No:
        m_adresse.cancel();
        return true;
    default:
        return false;
    }
}

} // namespace prospects
