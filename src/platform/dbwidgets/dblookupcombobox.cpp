/*
 * Fills a combo box from the rows of one record set and keeps its selection equal to a key held by
 * the current record of another. source() decides on each call which list and fields apply, so a
 * lookup field's definition can take effect once the bound set is open. List changes run
 * reloadList(), which ends in reload(); changes in the bound record run reload() alone. A user's
 * choice goes through userChose() into the record, and reload() then shows the result.
 */
#include "platform/dbwidgets/dblookupcombobox.h"

#include "platform/dbwidgets/dropdownlist.h"
#include "platform/dialogs/handlerguard.h"

#include <QKeyEvent>

namespace platform::dbwidgets {

using platform::db::DatabaseError;
using platform::db::FieldType;
using platform::db::RecordSet;

namespace {

// Compares keys whose variant types may differ between the two sets. An invalid value matches
// nothing, not even another invalid one, so a record without a key selects no row.
bool sameKey(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid())
        return false;
    bool okA = false, okB = false;
    const double da = a.toDouble(&okA), db = b.toDouble(&okB);
    const bool numA = a.typeId() != QMetaType::QString, numB = b.typeId() != QMetaType::QString;
    if (numA && numB && okA && okB)
        return da == db;
    if (numA != numB && okA && okB)
        return da == db; // "3" and 3
    // Two strings are compared as text even if both look numeric: "03" and "3" differ here, while
    // "03" and the number 3 match above. Values that do not convert to a number end up here too.
    return a.toString() == b.toString();
}

} // namespace

DBLookupComboBox::DBLookupComboBox(QWidget *parent) : QComboBox(parent), m_link(new FieldLink(this))
{
    setEditable(false);
    setMaxVisibleItems(7);
    m_link->onDataChange = [this] { reload(); };
    m_link->onStateChange = [this] {
        // The list may come from the bound field's definition, known only once the set is open.
        if (source().list != m_connectedList)
            connectList(source().list);
    };
    // activated fires only on a user's choice, not on setCurrentIndex, so reload() does not write
    // back to the record.
    connect(this, qOverload<int>(&QComboBox::activated), this, &DBLookupComboBox::userChose);
}

void DBLookupComboBox::setListSource(RecordSet *set)
{
    m_listSource = set;
    connectList(source().list);
}

void DBLookupComboBox::setKeyField(const QString &name)
{
    m_keyField = name;
    reloadList();
}

void DBLookupComboBox::setListField(const QString &name)
{
    m_listField = name;
    reloadList();
}

// A list source set explicitly wins over the field's definition; the definition applies only while
// m_listSource is null and the bound set is open.
DBLookupComboBox::Source DBLookupComboBox::source() const
{
    Source s;
    RecordSet *bound = m_link->dataSource();
    if (!m_listSource && bound && bound->isOpen() && bound->hasField(m_link->fieldName())) {
        const platform::db::FieldDef &def =
            bound->fieldDefs().at(bound->fieldIndex(m_link->fieldName()));
        if (def.type == FieldType::Lookup) {
            s.list = def.lookupSource;
            s.key = def.lookupKeyField;
            s.shown = def.lookupResultField;
            // For a lookup field the choice is written to the field that holds the key, not to the
            // bound field. Both reload() and userChose() must therefore use target instead of the
            // link's field name.
            s.target = def.keyField;
            return s;
        }
    }
    s.list = m_listSource;
    s.key = m_keyField;
    s.shown = m_listField.isEmpty() ? m_keyField : m_listField;
    s.target = m_link->fieldName();
    return s;
}

// Connections are replaced only when the list is a different one, so repeated calls do not stack
// up duplicate signals. The rows are read again either way.
void DBLookupComboBox::connectList(RecordSet *list)
{
    if (list != m_connectedList) {
        for (const QMetaObject::Connection &c : std::as_const(m_listConnections))
            disconnect(c);
        m_listConnections.clear();
        m_connectedList = list;
        if (list) {
            m_listConnections
                << connect(list, &RecordSet::dataReset, this, &DBLookupComboBox::reloadList)
                << connect(list, &RecordSet::activeChanged, this, &DBLookupComboBox::reloadList)
                << connect(list, &RecordSet::rowChanged, this, &DBLookupComboBox::reloadList)
                << connect(list, &QObject::destroyed, this, &DBLookupComboBox::reloadList);
        }
    }
    reloadList();
}

void DBLookupComboBox::reloadList()
{
    m_loading = true;
    clear();
    // m_keys runs parallel to the combo's items: the key at position i belongs to item i, so both
    // are cleared and filled together.
    m_keys.clear();
    const Source s = source();
    if (s.list && s.list->isOpen() && s.list->hasField(s.key) && s.list->hasField(s.shown)) {
        try {
            const int key = s.list->fieldIndex(s.key);
            const int shown = s.list->fieldIndex(s.shown);
            const int count = s.list->recordCount();
            for (int row = 0; row < count; ++row) {
                m_keys.append(s.list->rowValue(row, key));
                addItem(s.list->rowText(row, shown));
            }
        } catch (const DatabaseError &) {
            // An unreadable list shows what it has; the error surfaces where the list is used.
        }
    }
    m_loading = false;
    // Adding the first item to an empty combo makes it current, so the selection has to be matched
    // to the record again after filling.
    reload();
}

QVariant DBLookupComboBox::currentKey() const
{
    const int index = currentIndex();
    return index >= 0 && index < m_keys.size() ? m_keys.at(index) : QVariant();
}

// Finds the row for the record's key and selects it. With duplicate keys the first row wins; with
// keys 5, 7, 7 and a record holding 7, index 1 is shown. No match, a closed set or an unreadable
// field gives -1, an empty display.
void DBLookupComboBox::reload()
{
    const Source s = source();
    RecordSet *bound = m_link->dataSource();
    QVariant key;
    if (bound && bound->isOpen() && bound->hasField(s.target)) {
        try {
            key = bound->field(s.target).value();
        } catch (const DatabaseError &) {
        }
    }
    int index = -1;
    for (int i = 0; i < m_keys.size(); ++i) {
        if (sameKey(m_keys.at(i), key)) {
            index = i;
            break;
        }
    }
    // An unchanged choice is left alone: QComboBox repaints (and reports a change) on every
    // setCurrentIndex(-1) once its items were added one by one.
    if (index == currentIndex())
        return;
    m_loading = true;
    setCurrentIndex(index);
    m_loading = false;
}

bool DBLookupComboBox::writable() const
{
    const Source s = source();
    RecordSet *bound = m_link->dataSource();
    // The order matters: bound is dereferenced only after isEditable has accepted it, and the
    // field is looked up only after hasField. A target that is an AutoInc field cannot be chosen
    // by the user.
    return !m_readOnly && platform::dbwidgets::isEditable(bound) && bound->hasField(s.target) &&
           bound->fieldDefs().at(bound->fieldIndex(s.target)).type != FieldType::AutoInc;
}

void DBLookupComboBox::userChose(int index)
{
    if (m_loading || index < 0 || index >= m_keys.size())
        return;
    if (m_link->startEdit(writable())) {
        platform::guarded([&] {
            const Source s = source();
            // The key is copied out before the write, so the write does not depend on m_keys,
            // which reloadList() clears.
            const QVariant key = m_keys.at(index);
            m_link->write([&] { m_link->dataSource()->field(s.target).setValue(key); });
        });
    }
    // Shows what the record holds now, also after a refused write.
    reload();
}

void DBLookupComboBox::showPopup()
{
    if (!writable())
        return;
    QComboBox::showPopup();
    highlightOnOpen(this);
}

void DBLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    // Keys that would change the choice are accepted and dropped, so they do not travel on to the
    // parent widget either. Other keys keep their usual effect.
    if (!writable() && changesList(event)) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DBLookupComboBox::wheelEvent(QWheelEvent *event)
{
    if (!writable()) {
        // Ignoring the event passes it to the parent, so a surrounding scroll area can still
        // scroll while the pointer is over a read-only box.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

} // namespace platform::dbwidgets
