/*
 * Binds controls to the fields of a record set in both directions. A link listens to the signals
 * of its set and turns them into onDataChange and onStateChange, and it enters itself in a hub
 * object that lives as a child of the set. In the other direction, updateRecord walks that hub and
 * lets the controls write their text through onUpdateData. While a link writes or starts an edit
 * itself, m_quiet holds back its data callback, though not its state callback.
 */
#include "platform/dbwidgets/fieldlink.h"

#include "platform/db/query.h"
#include "platform/dialogs/handlerguard.h"

#include <QKeyEvent>
#include <QValidator>
#include <QWidget>

namespace platform::dbwidgets {

using platform::db::FieldType;
using platform::db::RecordSet;

namespace {

// Lives as a child of its record set, so the list goes away with the set.
class LinkHub : public QObject
{
public:
    explicit LinkHub(RecordSet *set) : QObject(set)
    {
        setObjectName(QStringLiteral("dbwidgetsLinks"));
        // Whoever posts or moves the set, typed text reaches the record first.
        set->addUpdateRecordHandler([set] { updateRecord(set); });
    }
    // An entry turns null when its link is destroyed; linksOf skips such entries and attach
    // removes them.
    QList<QPointer<FieldLink>> links;
};

// One hub serves the whole set, since its constructor registers the update handler and a second
// hub would register it again. LinkHub has no Q_OBJECT, so dynamic_cast has to tell it from the
// set's other children.
LinkHub *hubOf(const RecordSet *set, bool create)
{
    if (!set)
        return nullptr;
    for (QObject *child : set->children()) {
        if (auto *hub = dynamic_cast<LinkHub *>(child))
            return hub;
    }
    return create ? new LinkHub(const_cast<RecordSet *>(set)) : nullptr;
}

// Refuses characters a number field cannot take, as the old platform's edits did; whether the
// whole text converts is checked when it is written.
class CharValidator : public QValidator
{
public:
    CharValidator(const QString &chars, QObject *parent) : QValidator(parent), m_chars(chars) {}
    State validate(QString &input, int &) const override
    {
        // Checks characters and not their order: "1a" is refused, while "-", "1-" and an empty
        // text pass.
        for (QChar c : std::as_const(input)) {
            if (!m_chars.contains(c))
                return Invalid;
        }
        return Acceptable;
    }

private:
    QString m_chars;
};

} // namespace

QValidator *createCharValidator(FieldType type, QObject *parent)
{
    const QString chars = validChars(type);
    return chars.isEmpty() ? nullptr : new CharValidator(chars, parent);
}

void updateRecord(RecordSet *set)
{
    if (!set || !set->isPending())
        return;
    // Runs over a copy of the hub's list, so a callback may attach links. An exception leaves the
    // loop, and the links after it are not asked.
    for (FieldLink *link : FieldLink::linksOf(set)) {
        if (link->onUpdateData)
            link->onUpdateData();
    }
}

void setDataSource(QWidget *root, RecordSet *set)
{
    if (!root)
        return;
    // The search is recursive and finds links through their controls, because a link is a child of
    // its owner.
    for (FieldLink *link : root->findChildren<FieldLink *>()) {
        if (!link->dataSource())
            link->setDataSource(set);
    }
}

bool isEditable(const RecordSet *set)
{
    return set && set->isModifiable();
}

QString validChars(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        return QStringLiteral("+-0123456789");
    case FieldType::Currency:
        return QStringLiteral("+-0123456789,.");
    case FieldType::Float:
        return QStringLiteral("+-0123456789,.eE");
    default:
        return {};
    }
}

bool changesList(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return false;
    default:
        // Shift alone does not exempt a key: Shift+A gives true, Ctrl+C gives false.
        return !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    }
}

FieldLink::FieldLink(QObject *owner) : QObject(owner) {}

FieldLink::~FieldLink()
{
    detach();
}

QList<FieldLink *> FieldLink::linksOf(const RecordSet *set)
{
    QList<FieldLink *> result;
    if (LinkHub *hub = hubOf(set, false)) {
        for (const QPointer<FieldLink> &link : std::as_const(hub->links)) {
            if (link)
                result.append(link);
        }
    }
    return result;
}

void FieldLink::setDataSource(RecordSet *set)
{
    if (set == m_set)
        return;
    // Must run before m_set changes, since detach looks up the hub of the old set. The cached
    // index goes too, because the serial of one set says nothing about another.
    detach();
    m_set = set;
    m_indexKnown = false;
    attach();
    emit sourceChanged(set);
    stateChanged();
    dataChanged();
}

void FieldLink::setFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    m_indexKnown = false;
    stateChanged();
    dataChanged();
}

void FieldLink::attach()
{
    if (!m_set)
        return;
    LinkHub *hub = hubOf(m_set, true);
    hub->links.removeAll(nullptr);
    hub->links.append(this);
    m_connections << connect(m_set, &RecordSet::currentChanged, this, &FieldLink::dataChanged)
                  << connect(m_set, &RecordSet::dataReset, this,
                             [this] {
                                 // The current record that comes with the reset is shown
                                 // once, when it comes.
                                 if (!m_set || !m_set->currentFollowsReset())
                                     dataChanged();
                             })
                  << connect(m_set, &RecordSet::fieldChanged, this,
                             [this](const QString &name) {
                                 // Field names match regardless of case, so "Name" also follows a
                                 // change reported as "NAME".
                                 if (name.compare(m_fieldName, Qt::CaseInsensitive) == 0)
                                     dataChanged();
                             })
                  << connect(m_set, &RecordSet::stateChanged, this, &FieldLink::stateChanged)
                  << connect(m_set, &RecordSet::activeChanged, this,
                             [this] {
                                 stateChanged();
                                 dataChanged();
                             })
                  << connect(m_set, &QObject::destroyed, this, [this] {
                         // No detach here: the connections and the hub go away together with the
                         // set, so only the link's own state is reset before the control is told
                         // to show nothing.
                         m_connections.clear();
                         m_set = nullptr;
                         m_indexKnown = false;
                         emit sourceChanged(nullptr);
                         stateChanged();
                         dataChanged();
                     });
}

void FieldLink::detach()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    // Called without create, so that leaving a set never makes a hub for it.
    if (LinkHub *hub = hubOf(m_set, false))
        hub->links.removeAll(this);
}

int FieldLink::fieldIndex() const
{
    // A closed set gives -1 without touching the cache. The serial makes the name be looked up
    // again once the set has another list of fields; a failed lookup is remembered like a found
    // one.
    if (!m_set || !m_set->isOpen())
        return -1;
    // Asked several times on every record change: by name once per list of fields.
    if (!m_indexKnown || m_indexSerial != m_set->fieldsSerial()) {
        m_index = m_set->fieldIndex(m_fieldName);
        m_indexSerial = m_set->fieldsSerial();
        m_indexKnown = true;
    }
    return m_index;
}

bool FieldLink::isActive() const
{
    return fieldIndex() >= 0;
}

std::optional<platform::db::Field> FieldLink::field() const
{
    const int index = fieldIndex();
    if (index < 0)
        return std::nullopt;
    return m_set->field(index);
}

QString FieldLink::text() const
{
    // Only a DatabaseError becomes an empty text; other exceptions pass through.
    try {
        if (const auto f = field())
            return f->asString();
    } catch (const platform::db::DatabaseError &) {
    }
    return {};
}

QVariant FieldLink::value() const
{
    try {
        if (const auto f = field())
            return f->value();
    } catch (const platform::db::DatabaseError &) {
    }
    return {};
}

int FieldLink::maxLength() const
{
    const auto f = field();
    // A String field of size 40 gives 40; one of size 0, another type or an inactive link gives
    // 32767.
    return f && f->type() == FieldType::String && f->size() > 0 ? f->size() : 32767;
}

bool FieldLink::canModify() const
{
    if (!isActive() || !isEditable(m_set))
        return false;
    const auto f = field();
    return f && f->type() != FieldType::AutoInc;
}

void FieldLink::edit()
{
    if (!m_set || m_set->isPending())
        return;
    // Cleared on the exception path as well, or the control would stop following the record after
    // one failed edit.
    m_quiet = true;
    try {
        m_set->edit();
    } catch (...) {
        m_quiet = false;
        throw;
    }
    m_quiet = false;
}

void FieldLink::write(const std::function<void()> &work)
{
    // Restores the earlier value instead of false, so a write nested in another stays quiet until
    // the outer one ends.
    const bool was = m_quiet;
    m_quiet = true;
    try {
        work();
    } catch (...) {
        m_quiet = was;
        throw;
    }
    m_quiet = was;
}

void FieldLink::writeText(const QString &text)
{
    write([&] {
        // An inactive link has no field, and the text is then dropped without an error.
        if (auto f = field())
            f->setAsString(text);
    });
}

bool FieldLink::startEdit(bool allowed)
{
    // Stays false when edit() throws inside the guard, and also when `allowed` is false, even if
    // the record is already in edit.
    bool editing = false;
    platform::guarded([&] {
        if (!allowed)
            return;
        edit();
        editing = isEditing();
    });
    return editing;
}

void FieldLink::dataChanged()
{
    if (!m_quiet && onDataChange)
        onDataChange();
}

// Not held back by m_quiet: the control must learn of the state change even when its own link
// started the edit.
void FieldLink::stateChanged()
{
    if (onStateChange)
        onStateChange();
}

} // namespace platform::dbwidgets
