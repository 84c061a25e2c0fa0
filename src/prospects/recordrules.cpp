#include "prospects/recordrules.h"

#include "platform/db/query.h"
#include "platform/db/table.h"

#include <QAbstractButton>

namespace prospects {

RecordRules::RecordRules(platform::db::Table &adresse, platform::db::Database &angebot,
                         QObject *parent)
    : QObject(parent), m_adresse(adresse), m_angebot(angebot)
{
    updatesql = new platform::db::Query(this);
    updatesql->setDatabase(&m_angebot);
}

RecordRules::~RecordRules() = default;

void RecordRules::setNumberRule(const QString &condition, int minimum)
{
    m_condition = condition;
    m_minimum = minimum;
}

void RecordRules::setUserCode(const QString &shortCode)
{
    m_userCode = shortCode;
}

void RecordRules::setFirstType(std::function<QString()> firstType)
{
    m_firstType = std::move(firstType);
}

void RecordRules::setSaveButton(QAbstractButton *save)
{
    m_save = save;
}

void RecordRules::setAfterPostHook(std::function<void()> hook)
{
    m_afterPost = std::move(hook);
}

void RecordRules::setCheckRight(std::function<bool(int)> checkRight)
{
    m_checkRight = std::move(checkRight);
}

// To be filled: the rules themselves.
void RecordRules::AdresseAfterInsert() {}
void RecordRules::AdresseBeforePost() {}
void RecordRules::AdresseAfterPost() {}
void RecordRules::AdresseAfterEdit() {}
void RecordRules::insertNew() {}
void RecordRules::postIfPending() {}
void RecordRules::cancel() {}
void RecordRules::deleteCurrent() {}
bool RecordRules::closeQuery()
{
    return true;
}

} // namespace prospects
