/*
 * Keeps a current position and an editable copy of one record over rows that a subclass stores and
 * fetches. Moves load the record into m_buf and m_orig; edits change m_buf alone, and the
 * difference between the two decides whether leaving the record posts or cancels it. Public
 * operations mostly open a Step, catch up with outside changes and settle a pending record before
 * they act. Signals pass through the announce methods, which send them at once or, while a
 * HeldSignals lives, collect them for its release. Stored fields come first in m_fields, lookup
 * fields follow from index m_storedCount on.
 */
#include "platform/db/recordset.h"

#include "platform/core/errors.h"

#include <QScopedValueRollback>
#include <limits>
#include <utility>

namespace platform::db {

RecordSet::RecordSet(QObject *parent) : QObject(parent) {}

// The subclass part is already destroyed here, so doClose is out of reach; a subclass frees its
// result in its own destructor, as Query does.
RecordSet::~RecordSet()
{
    // A record set that goes away drops what is pending; it never throws from here.
    if (m_acquired && m_db)
        m_db->release();
}

// Refused while open, because close() must release the same database that open() acquired.
void RecordSet::setDatabase(Database *db)
{
    if (isOpen())
        throw DatabaseError(QStringLiteral(
            "Die Datenbank einer geöffneten Datenmenge kann nicht geändert werden."));
    m_db = db;
}

void RecordSet::open()
{
    if (isOpen())
        return;
    if (!m_db)
        throw DatabaseError(QStringLiteral("Der Datenmenge ist keine Datenbank zugeordnet."));
    m_db->acquire();
    // Records that one acquire is owed back, so that close() or the destructor releases it exactly
    // once.
    m_acquired = true;
    try {
        doOpen();
    } catch (...) {
        m_acquired = false;
        m_db->release();
        throw;
    }
    // Lookups can be checked only now, since doOpen supplies the stored fields. Each accepted one
    // joins the list before the next is checked, so two lookups of the same name are refused as
    // well.
    for (const FieldDef &lookup : m_lookups) {
        if (fieldIndex(lookup.name) >= 0 || fieldIndex(lookup.keyField) < 0 ||
            !lookup.lookupSource) {
            doClose();
            m_acquired = false;
            m_db->release();
            throw DatabaseError(QStringLiteral("Das Nachschlagefeld „%1“ ist ungültig definiert.")
                                    .arg(lookup.name));
        }
        m_fields.append(lookup);
        // The check above has just cached this name as not found; without clearing, the new field
        // would stay invisible.
        m_fieldIndexes.clear();
    }
    // Must come before loadCurrent, which gives an empty record while the state is Inactive.
    m_state = State::Browse;
    m_pos = hasRow(0) ? 0 : -1;
    m_bof = true;
    m_eof = m_pos < 0;
    loadCurrent();
    m_fieldsSerial++;
    emit activeChanged(true);
    emit stateChanged(m_state);
    emitResetAndCurrent();
}

void RecordSet::close()
{
    if (!isOpen())
        return;
    // Posts a changed record first; if that throws, the set stays open with the record still
    // pending. Without a database nothing can be written, and the pending values are dropped.
    if (m_db)
        checkBrowseMode();
    doClose();
    m_state = State::Inactive;
    m_pos = -1;
    m_bof = m_eof = true;
    m_buf.clear();
    m_orig.clear();
    m_fields.clear();
    m_fieldIndexes.clear();
    m_fieldsSerial++;
    m_storedCount = 0;
    if (m_acquired) {
        m_acquired = false;
        if (m_db)
            m_db->release();
    }
    emit stateChanged(m_state);
    emit activeChanged(false);
    emitResetAndCurrent();
}

int RecordSet::recordCount() const
{
    return isOpen() ? storedCount() : 0;
}

QVariant RecordSet::searchValue(const FieldDef &def, const Condition &c)
{
    if (c.op == Condition::IsNull || c.op == Condition::NotNull)
        return {};
    // An empty search text becomes null, so a condition "equal to empty" looks for records without
    // a value.
    if (def.isText())
        return c.value.isValid() && !c.value.toString().isEmpty() ? c.value.toString() : QVariant();
    return value::fromAny(def, c.value);
}

void RecordSet::requireOpen()
{
    if (!isOpen())
        throw DatabaseError(
            QStringLiteral("Die Operation ist bei einer geschlossenen Datenmenge nicht möglich."));
    if (!m_db)
        throw DatabaseError(QStringLiteral("Die Datenbank der Datenmenge gibt es nicht mehr."));
    // Once per step: what its own parts (a post inside an insert, the fields its handlers write)
    // would ask again has come from no one else but this step, or shows with the next one.
    if (m_steps > 0 && m_caughtUp)
        return;
    catchUp();
    // Outside a Step the flag stays false, so every such call catches up anew.
    m_caughtUp = m_steps > 0;
}

// Steps nest, as when a move posts the pending record: the inner ones only raise the count, and
// the whole chain catches up once.
RecordSet::Step::Step(RecordSet &set) : m_set(set)
{
    ++m_set.m_steps;
}

RecordSet::Step::~Step()
{
    // The outermost step ends the shared catch-up, so the next operation asks again.
    if (--m_set.m_steps == 0)
        m_set.m_caughtUp = false;
}

void RecordSet::requireWritable()
{
    requireOpen();
    if (!canModify())
        throw DatabaseError(QStringLiteral("Die Datenmenge kann nicht geändert werden."));
}

void RecordSet::setStoredFields(const QVector<FieldDef> &fields)
{
    m_fields = fields;
    m_fieldIndexes.clear();
    m_fieldsSerial++;
    // The border between the two kinds of fields: with 5 stored fields and one lookup,
    // m_storedCount is 5 and the lookup has index 5. m_buf holds values for the stored ones only.
    m_storedCount = int(fields.size());
    // A query that reads its result again on refresh keeps its lookup fields.
    if (isOpen())
        m_fields += m_lookups;
}

QStringList RecordSet::fieldNames() const
{
    QStringList names;
    for (const FieldDef &def : m_fields)
        names.append(def.name);
    return names;
}

// Ignores case and takes the first match. Misses are cached as -1 too, so whoever changes m_fields
// must clear m_fieldIndexes.
int RecordSet::fieldIndex(const QString &name) const
{
    // Bound controls ask for their field by name several times on every record change: each
    // name asked for is looked up once per field list.
    if (const auto known = m_fieldIndexes.constFind(name); known != m_fieldIndexes.constEnd())
        return *known;
    int index = -1;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    // Each spelling asked for takes an entry of its own; a full cache is emptied and fills again.
    if (m_fieldIndexes.size() >= kMaxFieldIndexes)
        m_fieldIndexes.clear();
    m_fieldIndexes.insert(name, index);
    return index;
}

int RecordSet::requireField(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DatabaseError(QStringLiteral("Feld „%1“ nicht gefunden.").arg(name));
    return index;
}

Field RecordSet::field(const QString &name)
{
    return Field(this, requireField(name));
}

// Only notes the definition; whether its name, key field and source are usable is checked when the
// set opens.
void RecordSet::addLookupField(const FieldDef &def)
{
    if (isOpen())
        throw DatabaseError(QStringLiteral(
            "Ein Nachschlagefeld kann nur einer geschlossenen Datenmenge hinzugefügt werden."));
    FieldDef lookup = def;
    lookup.type = FieldType::Lookup;
    m_lookups.append(lookup);
}

void RecordSet::loadCurrent()
{
    if (m_state == State::Inactive || !hasRow(m_pos)) {
        // An empty record still has one null per stored field, so indexes below m_storedCount stay
        // valid.
        m_buf = QVector<QVariant>(m_storedCount);
    } else {
        // Counting the rows here would make a query read its whole result; the subclass says
        // when reading the current row changed them.
        m_rowsChanged = false;
        int row = m_pos;
        // The subclass may correct the row while reading it; a negative one means there is no
        // record left to show.
        m_buf = currentRow(&row);
        m_pos = row;
        if (m_pos < 0)
            m_buf = QVector<QVariant>(m_storedCount);
        if (std::exchange(m_rowsChanged, false))
            announceReset();
    }
    // Equal copies are what makes a freshly loaded record count as unmodified.
    m_orig = m_buf;
}

// Moving to the row already shown reads nothing and sends no signal. m_bof and m_eof are left to
// the callers, which set them after this returns.
void RecordSet::setCurrent(int row, bool forceReload)
{
    if (row == m_pos && !forceReload)
        return;
    // A record that cannot be read (a lost connection) is no move: the next try starts from
    // the record still shown.
    const int shown = m_pos;
    m_pos = row;
    try {
        loadCurrent();
    } catch (...) {
        m_pos = shown;
        throw;
    }
    announceCurrent();
}

void RecordSet::resetTo(int row)
{
    m_pos = row;
    loadCurrent();
    announceResetAndCurrent();
}

// Finds a place again after the stored rows changed underneath. With 3 rows left and row 7 asked
// for, browsing lands on 2, while an insert may stand at 3, behind the last row. A pending insert
// keeps its buffer, and so does an edit whose record is still stored; otherwise the edit ends.
void RecordSet::reseat(int row, bool currentStored)
{
    const int count = storedCount();
    if (m_state == State::Insert) {
        m_pos = qBound(0, row, count);
        announceReset();
        return;
    }
    if (m_state == State::Edit && !currentStored)
        setState(State::Browse);
    m_pos = count == 0 ? -1 : qBound(0, row, count - 1);
    m_bof = m_pos <= 0;
    m_eof = count == 0;
    if (m_state == State::Browse)
        loadCurrent();
    announceResetAndCurrent();
}

RecordSet::HeldSignals::HeldSignals(RecordSet &set) : m_set(&set)
{
    ++m_set->m_held;
    ++m_set->m_steps;
}

RecordSet::HeldSignals::~HeldSignals()
{
    // On the way out of a failed step the views still follow; what they throw then is theirs.
    try {
        release();
    } catch (...) {
    }
}

// May be called ahead of the destructor, which then finds m_set empty and does nothing. With
// several holders alive, only the last one to let go sends the signals.
void RecordSet::HeldSignals::release()
{
    RecordSet *set = std::exchange(m_set, nullptr);
    if (!set)
        return;
    if (--set->m_steps == 0)
        set->m_caughtUp = false;
    if (--set->m_held > 0)
        return;
    // All notes are taken out before the first signal, so a slot that starts another held step
    // neither loses nor repeats them.
    const bool state = std::exchange(set->m_heldState, false);
    const bool reset = std::exchange(set->m_heldReset, false);
    const bool current = std::exchange(set->m_heldCurrent, false);
    const QStringList fields = std::exchange(set->m_heldFields, {});
    const QList<int> rows = std::exchange(set->m_heldRows, {});
    if (state)
        emit set->stateChanged(set->m_state);
    // A reset makes views read everything again, so single rows and fields need no signal of their
    // own; likewise a change of the current record covers its fields.
    if (reset) {
        set->emitResetAndCurrent();
        return;
    }
    for (int row : rows)
        emit set->rowChanged(row);
    if (current)
        emit set->currentChanged();
    else
        for (const QString &name : fields)
            emit set->fieldChanged(name);
}

void RecordSet::announceState()
{
    if (m_held > 0)
        m_heldState = true;
    else
        emit stateChanged(m_state);
}

void RecordSet::announceReset()
{
    if (m_held > 0)
        m_heldReset = true;
    else
        emit dataReset();
}

void RecordSet::announceResetAndCurrent()
{
    if (m_held > 0) {
        m_heldReset = true;
        m_heldCurrent = true;
    } else {
        emitResetAndCurrent();
    }
}

void RecordSet::emitResetAndCurrent()
{
    // A view that follows both hears that the current record follows the reset, and may wait
    // for it instead of showing the record twice.
    {
        // Falls back to its former value even when a slot throws, and before currentChanged goes
        // out.
        const QScopedValueRollback following(m_currentFollowsReset, true);
        emit dataReset();
    }
    emit currentChanged();
}

void RecordSet::announceCurrent()
{
    if (m_held > 0)
        m_heldCurrent = true;
    else
        emit currentChanged();
}

// While signals are held each name is noted once, so a field written three times is announced
// once.
void RecordSet::announceField(const QString &name)
{
    if (m_held == 0)
        emit fieldChanged(name);
    else if (!m_heldFields.contains(name))
        m_heldFields.append(name);
}

void RecordSet::announceRow(int row)
{
    if (m_held == 0)
        emit rowChanged(row);
    else if (!m_heldRows.contains(row))
        m_heldRows.append(row);
}

// For changes that may be announced at once. Post, cancel and delete write m_state directly
// instead, because they must load the record before anyone hears of the new state.
void RecordSet::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    announceState();
}

int RecordSet::addUpdateRecordHandler(Handler handler)
{
    const int id = m_nextHandlerId++;
    m_updateRecordHandlers.append({id, std::move(handler)});
    return id;
}

void RecordSet::removeUpdateRecordHandler(int id)
{
    m_updateRecordHandlers.removeIf([id](const auto &entry) { return entry.first == id; });
}

void RecordSet::runUpdateRecordHandlers()
{
    // A handler that posts or moves comes back here through checkBrowseMode or post; the flag
    // stops that from recursing.
    if (m_updatingRecord)
        return;
    m_updatingRecord = true;
    // The loop runs over the copy, so a handler removed by an earlier one is still called this
    // time.
    const auto handlers = m_updateRecordHandlers; // a handler may remove itself
    try {
        for (const auto &entry : handlers)
            entry.second();
    } catch (...) {
        m_updatingRecord = false;
        throw;
    }
    m_updatingRecord = false;
}

// Settles a pending record before anything leaves it. The handlers run before isModified is asked,
// as they may still write values into the record or settle it themselves. A post that fails
// throws, which also stops the move that called this.
void RecordSet::checkBrowseMode()
{
    const Step step(*this);
    if (!isPending())
        return;
    runUpdateRecordHandlers();
    if (!isPending())
        return;
    if (isModified())
        post();
    else
        cancel();
}

void RecordSet::first()
{
    const Step step(*this);
    requireOpen();
    checkBrowseMode();
    setCurrent(hasRow(0) ? 0 : -1);
    m_bof = true;
    m_eof = m_pos < 0;
}

void RecordSet::last()
{
    const Step step(*this);
    requireOpen();
    checkBrowseMode();
    // Makes a Query read its whole result.
    const int count = storedCount();
    setCurrent(count - 1);
    m_eof = true;
    m_bof = count == 0;
}

void RecordSet::next()
{
    moveBy(1);
}

void RecordSet::prior()
{
    moveBy(-1);
}

void RecordSet::moveBy(int distance)
{
    const Step step(*this);
    requireOpen();
    checkBrowseMode();
    if (!hasRow(0)) {
        m_bof = m_eof = true;
        return;
    }
    // Computed in 64 bits, since a large distance added to m_pos could overflow an int.
    const qint64 target = qint64(m_pos) + distance;
    // The range test comes first, so the cast to int is sound. Only the target row is asked for,
    // which lets a Query read no further than needed. With 3 rows, next() on row 2 aims at 3,
    // stays on 2 and sets m_eof; arriving on row 2 from row 1 does not set it.
    if (target > std::numeric_limits<int>::max() || (target >= 0 && !hasRow(int(target)))) {
        setCurrent(storedCount() - 1);
        m_eof = true;
        m_bof = false;
    } else if (target < 0) {
        setCurrent(0);
        m_bof = true;
        m_eof = false;
    } else {
        setCurrent(int(target));
        m_bof = m_eof = false;
    }
}

void RecordSet::moveTo(int row)
{
    const Step step(*this);
    requireOpen();
    checkBrowseMode();
    if (!hasRow(0)) {
        m_bof = m_eof = true;
        return;
    }
    // A row out of range is brought to the nearest end, yet neither end flag is set.
    setCurrent(boundedRow(row));
    m_bof = m_eof = false;
}

QVariant RecordSet::heldValue(int index) const
{
    if (index < 0 || index >= m_fields.size())
        return {};
    if (index >= m_storedCount) {
        const FieldDef &def = m_fields[index];
        const int keyIndex = fieldIndex(def.keyField);
        if (keyIndex < 0 || keyIndex >= m_storedCount || !def.lookupSource ||
            !def.lookupSource->isOpen())
            return {};
        // The key comes from the buffer, so the shown text follows a key that is changed but not
        // yet posted.
        return lookupText(def, keyIndex, m_buf.value(keyIndex));
    }
    return m_buf.value(index);
}

QVariant RecordSet::lookupText(const FieldDef &def, int keyIndex, const QVariant &key) const
{
    if (!key.isValid() || !def.lookupSource || !def.lookupSource->isOpen())
        return {};
    const QVariant found = def.lookupSource->lookup(
        def.lookupKeyField, value::toPublic(m_fields[keyIndex].type, key), def.lookupResultField);
    if (!found.isValid())
        return {};
    // A size of 0 sets no limit: left(-1) returns the whole text.
    return found.toString().left(def.size > 0 ? def.size : -1);
}

void RecordSet::setHeldValue(int index, const QVariant &held)
{
    requireOpen();
    if (!isPending())
        throw DatabaseError(QStringLiteral(
            "Der Datensatz ist nicht im Bearbeitungs- oder Einfügemodus; erst Bearbeiten wählen."));
    const FieldDef &def = m_fields.at(index);
    if (index >= m_storedCount) {
        // Choosing a shown text writes the key of the row that shows it.
        const int keyIndex = requireField(def.keyField);
        QVariant key;
        if (held.isValid()) {
            if (!def.lookupSource || !def.lookupSource->isOpen())
                throw DatabaseError(
                    QStringLiteral("Die Datenmenge des Nachschlagefelds „%1“ ist nicht geöffnet.")
                        .arg(def.name));
            key = def.lookupSource->lookup(def.lookupResultField, held, def.lookupKeyField);
            if (!key.isValid())
                throw DatabaseError(QStringLiteral("„%1“ ist kein gültiger Wert für das Feld „%2“.")
                                        .arg(held.toString(), def.name));
        }
        // Goes through this method again for the stored key field, which brings its checks and
        // signals along. A null text leaves key null and so clears the key.
        setHeldValue(keyIndex, value::fromAny(m_fields[keyIndex], key));
        return;
    }
    if (def.type == FieldType::AutoInc)
        throw DatabaseError(
            QStringLiteral("Das Feld „%1“ vergibt die Datenbank; es kann nicht geändert werden.")
                .arg(def.name));
    const QVariant &current = m_buf[index];
    // An equal value counts as no change, so a control that writes back what it shows sets off no
    // further signal.
    if (current.isValid() == held.isValid() && value::compare(def.type, current, held) == 0)
        return;
    m_buf[index] = held;
    announceField(def.name);
    // Lookup fields that hang on this key now show another text and are announced with it.
    for (int i = m_storedCount; i < m_fields.size(); ++i) {
        if (m_fields[i].keyField.compare(def.name, Qt::CaseInsensitive) == 0)
            announceField(m_fields[i].name);
    }
}

QVariant RecordSet::rowValue(int row, int field)
{
    if (!isOpen() || !hasRow(row) || field < 0 || field >= fieldCount())
        return {};
    if (row == m_pos || field >= m_storedCount) {
        // The current row is read from the buffer, unposted changes included. During an insert
        // m_pos is only the place of the new record: inserting at 2, row 2 is still the stored
        // record 2 and is read from storage.
        if (row == m_pos && m_state != State::Insert)
            return value::toPublic(m_fields[field].type, heldValue(field));
        if (field >= m_storedCount) {
            // Lookup of another row: the key of that row through the same search.
            const FieldDef &def = m_fields[field];
            const int keyIndex = fieldIndex(def.keyField);
            return lookupText(def, keyIndex, storedRow(row).value(keyIndex));
        }
    }
    return value::toPublic(m_fields[field].type, storedRow(row).value(field));
}

QString RecordSet::rowText(int row, int field)
{
    if (field < 0 || field >= fieldCount())
        return {};
    // A grid's cell of a row that is not current: the subclass may have its text at hand.
    if (field < m_storedCount && isOpen() && !(row == m_pos && m_state != State::Insert) &&
        hasRow(row)) {
        QString text;
        if (storedText(row, field, &text))
            return text;
    }
    const QVariant v = rowValue(row, field);
    // Currency text is written from the held form, so the public value is converted back first.
    if (m_fields[field].type == FieldType::Currency)
        return value::toText(FieldType::Currency, value::fromAny(m_fields[field], v));
    return value::toText(m_fields[field].type, v);
}

QString RecordSet::heldText(int field, const QVariant &held) const
{
    const FieldType type = m_fields[field].type;
    const QVariant v = value::toPublic(type, held);
    if (type == FieldType::Currency)
        return value::toText(FieldType::Currency, value::fromAny(m_fields[field], v));
    return value::toText(type, v);
}

bool RecordSet::isFieldModified(int index) const
{
    const QVariant &a = m_buf[index];
    const QVariant &b = m_orig[index];
    // Validity is compared first, so a change from null to 0 counts as modified whatever compare
    // makes of the two.
    return a.isValid() != b.isValid() || value::compare(m_fields[index].type, a, b) != 0;
}

bool RecordSet::isModified() const
{
    if (!isPending())
        return false;
    // Lookup fields are left out, since a change to one lands in its stored key field.
    for (int i = 0; i < m_storedCount; ++i) {
        if (isFieldModified(i))
            return true;
    }
    return false;
}

// With 5 rows, -3 gives 0, 4 stays 4 and 9 gives 4; without rows the result is -1. Rows are
// counted only when the asked one is missing, which spares a Query from reading to its end.
int RecordSet::boundedRow(int row) const
{
    if (!hasRow(0))
        return -1;
    return hasRow(row) ? row : row < 0 ? 0 : storedCount() - 1;
}

void RecordSet::startInsert(int row)
{
    requireWritable();
    checkBrowseMode();
    // Bounded after checkBrowseMode, because a post there may have changed the number of rows. A
    // row equal to the count is allowed and means behind the last record.
    m_pos = qBound(0, row, storedCount());
    if (storedCount() == 0)
        m_pos = 0;
    m_buf = QVector<QVariant>(m_storedCount);
    // Taken before m_afterInsert runs, so values that handler fills in count as modified. Leaving
    // an insert without such values or any input cancels it.
    m_orig = m_buf;
    setState(State::Insert);
    announceCurrent();
    if (m_afterInsert)
        m_afterInsert();
}

void RecordSet::insert()
{
    const Step step(*this);
    requireOpen();
    startInsert(m_pos < 0 ? 0 : m_pos);
}

void RecordSet::append()
{
    const Step step(*this);
    requireOpen();
    startInsert(storedCount());
}

void RecordSet::edit()
{
    const Step step(*this);
    requireWritable();
    // A record already being edited or inserted keeps its values.
    if (isPending())
        return;
    if (storedCount() == 0) {
        insert();
        return;
    }
    // Start from what is stored now: another workstation may have changed the record.
    m_buf = freshRow(m_pos);
    // Later comparisons are against this fresh reading, not against what was shown before. If the
    // reading throws, the state is still Browse.
    m_orig = m_buf;
    setState(State::Edit);
    announceCurrent();
    if (m_afterEdit)
        m_afterEdit();
}

// The pending state is asked for again after each round of handlers, as any of them may post or
// cancel the record. Values are stored before the state changes, so a failed write leaves the
// record pending with its input intact.
void RecordSet::post()
{
    const Step step(*this);
    requireOpen();
    if (!isPending())
        return;
    runUpdateRecordHandlers();
    if (!isPending())
        return;
    if (m_beforePost)
        m_beforePost();
    if (!isPending())
        return; // the handler settled the record itself
    // An insert is written even when nothing was entered; an unmodified edit skips doUpdate but
    // still ends and runs m_afterPost.
    const bool inserting = m_state == State::Insert;
    int row = m_pos;
    bool moved = false;
    if (inserting) {
        row = doInsert(m_buf);
        moved = true;
    } else if (isModified()) {
        QVector<bool> modified(m_storedCount);
        for (int i = 0; i < m_storedCount; ++i)
            modified[i] = isFieldModified(i);
        row = doUpdate(m_pos, m_buf, m_orig, modified);
        // The subclass returns where the record now stands. A new position shifts other rows too,
        // so views get a full reset instead of a single row.
        moved = row != m_pos;
    }
    m_pos = row;
    m_state = State::Browse;
    loadCurrent();
    m_bof = m_eof = false;
    announceState();
    if (moved) {
        announceResetAndCurrent();
    } else {
        announceRow(row);
        announceCurrent();
    }
    if (m_afterPost)
        m_afterPost();
}

void RecordSet::cancel()
{
    if (!isPending())
        return;
    // Calls catchUp directly, since requireOpen would throw without a database and leave the
    // record pending.
    if (m_db)
        catchUp();
    if (!isPending())
        return; // the record it edited is gone
    const bool inserting = m_state == State::Insert;
    m_state = State::Browse;
    // An insert behind the last row has no stored record at its place: with 3 rows, 3 becomes 2,
    // and with none, 0 becomes -1.
    if (inserting && m_pos >= storedCount())
        m_pos = storedCount() - 1;
    try {
        loadCurrent();
    } catch (...) {
        // Cancelled all the same; the record is read again with the next move or edit.
        m_buf = QVector<QVariant>(m_storedCount);
        m_orig = m_buf;
        announceState();
        announceCurrent();
        throw;
    }
    announceState();
    announceCurrent();
}

void RecordSet::deleteRecord()
{
    const Step step(*this);
    requireWritable();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (storedCount() == 0 || m_pos < 0)
        throw DatabaseError(QStringLiteral("Es gibt keinen Datensatz zum Löschen."));
    // Comes before any change of state, so a refused delete leaves the record as it was. Unposted
    // edits are dropped with the record.
    doDelete(m_pos);
    m_state = State::Browse;
    // The following record moves up into the same position; deleting row 4 of 5 goes to row 3, and
    // deleting the only one gives -1.
    m_pos = boundedRow(m_pos);
    loadCurrent();
    m_bof = m_eof = m_pos < 0;
    announceState();
    announceResetAndCurrent();
}

void RecordSet::refresh()
{
    const Step step(*this);
    requireOpen();
    checkBrowseMode();
    // The subclass proposes the row, which is bounded because the new result may be shorter.
    m_pos = boundedRow(doRefresh(m_pos));
    loadCurrent();
    announceResetAndCurrent();
}

void RecordSet::refreshValues(const QStringList &changedFields)
{
    const Step step(*this);
    requireOpen();
    checkBrowseMode();
    m_pos = boundedRow(doRefreshValues(m_pos, changedFields));
    loadCurrent();
    announceResetAndCurrent();
}

bool RecordSet::locate(const QString &field, const QVariant &value)
{
    const Step step(*this);
    requireOpen();
    checkBrowseMode();
    // Starting from -1 puts row 0 first in the search. Without a match the position stays, though
    // a pending record has been settled by then.
    const int row = findMatch(Filter{Condition{field, Condition::Equal, value}}, -1, true);
    if (row < 0)
        return false;
    setCurrent(row);
    m_bof = m_eof = false;
    return true;
}

bool RecordSet::findFrom(int from, bool forward)
{
    const Step step(*this);
    requireOpen();
    checkBrowseMode();
    // The current position is read only now, because settling a pending record may have moved it.
    const int row = findMatch(m_filter, from == kFromCurrent ? m_pos : from, forward);
    if (row < 0)
        return false;
    setCurrent(row);
    m_bof = m_eof = false;
    return true;
}

bool RecordSet::findFirst()
{
    return findFrom(-1, true);
}

bool RecordSet::findNext()
{
    return findFrom(kFromCurrent, true);
}

bool RecordSet::findLast()
{
    // Starts one behind the last row, so that the backward search includes that row.
    return findFrom(storedCount(), false);
}

bool RecordSet::findPrior()
{
    return findFrom(kFromCurrent, false);
}

// Searches row by row without moving the current record or sending signals, and returns the first
// match. A null key matches nothing, not even a stored null. On a Query a missing key reads the
// whole result.
QVariant RecordSet::lookup(const QString &keyField, const QVariant &key, const QString &resultField)
{
    if (!isOpen())
        return {};
    const int k = requireField(keyField);
    const int r = requireField(resultField);
    const QVariant wanted = value::fromAny(m_fields[k], key);
    for (int row = 0; hasRow(row); ++row) {
        const QVector<QVariant> values = storedRow(row);
        if (values.value(k).isValid() && wanted.isValid() &&
            value::compare(m_fields[k].type, values.value(k), wanted) == 0)
            return value::toPublic(m_fields[r].type, values.value(r));
    }
    return {};
}

} // namespace platform::db
