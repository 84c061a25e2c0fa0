/*
 * Shows a record set as a Qt table and translates the set's signals into model signals. The views
 * see the row counts kept in m_count and m_insertRow, which change between the begin and end
 * calls, apart from a swap that keeps the total. While a record is being inserted it takes an
 * extra row, so model rows and record numbers differ from there on; recordRow and onRowChanged
 * convert between them. Edits go through writeText, which moves to the row, starts an edit and
 * sets the field. It refuses while m_changing is above zero.
 */
#include "platform/dbwidgets/recordsetmodel.h"

#include "platform/dbwidgets/fieldlink.h"
#include "platform/dialogs/handlerguard.h"

#include <QLocale>
#include <QSize>

namespace platform::dbwidgets {

using platform::db::DatabaseError;
using platform::db::FieldType;
using platform::db::RecordSet;

Formatter currencyFormatter()
{
    return [](const QVariant &value) {
        // Only an invalid value gives an empty text; a zero is shown as an amount.
        return value.isValid() ? QLocale().toCurrencyString(value.toDouble()) : QString();
    };
}

RecordSetModel::RecordSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void RecordSetModel::setRecordSet(RecordSet *set)
{
    if (set == m_set)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_set = set;
    // When the set is destroyed, the QPointer is already null as rebuild runs, so the model ends
    // up without rows.
    if (set) {
        m_connections
            << connect(set, &RecordSet::activeChanged, this, &RecordSetModel::rebuild)
            << connect(set, &RecordSet::dataReset, this, &RecordSetModel::onDataReset)
            << connect(set, &RecordSet::stateChanged, this, &RecordSetModel::onStateChanged)
            << connect(set, &RecordSet::currentChanged, this, &RecordSetModel::onCurrentChanged)
            << connect(set, &RecordSet::fieldChanged, this, &RecordSetModel::onFieldChanged)
            << connect(set, &RecordSet::rowChanged, this, &RecordSetModel::onRowChanged)
            << connect(set, &QObject::destroyed, this, &RecordSetModel::rebuild);
    }
    rebuild();
}

void RecordSetModel::setColumns(const QList<GridColumn> &columns)
{
    m_columns = columns;
    rebuild();
}

void RecordSetModel::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    // An empty table has no valid corner indexes to report. The empty role list stands for all
    // roles, so views refresh the cells.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {});
}

int RecordSetModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < m_fields.size() ? m_fields.at(column) : -1;
}

void RecordSetModel::resolveColumns()
{
    m_effective.clear();
    m_fields.clear();
    const bool open = m_set && m_set->isOpen();
    if (m_columns.isEmpty()) {
        if (open) {
            for (const QString &name : m_set->fieldNames()) {
                GridColumn column;
                column.field = name;
                m_effective.append(column);
            }
        }
    } else {
        // Works on a copy, so the titles filled in below do not show up in columns().
        m_effective = m_columns;
    }
    for (GridColumn &column : m_effective) {
        if (column.title.isEmpty())
            column.title = column.field;
        // Keeps m_fields parallel to m_effective: each column gets an entry, -1 while the set is
        // closed.
        m_fields.append(open ? m_set->fieldIndex(column.field) : -1);
    }
}

void RecordSetModel::rebuild()
{
    ++m_changing;
    beginResetModel();
    resolveColumns();
    const bool open = m_set && m_set->isOpen();
    m_count = open ? m_set->recordCount() : 0;
    // The new record is not part of m_count. Clamping keeps its row within 0..m_count: with 3
    // stored rows, a recNo of 5 gives row 3, just after the last one.
    m_insertRow = open && m_set->state() == RecordSet::State::Insert
                      ? qBound(0, m_set->recNo(), m_count)
                      : -1;
    endResetModel();
    --m_changing;
    // Read after the reset, because currentRow() checks against the new counts.
    m_current = currentRow();
    emit rowsReplaced();
    emit currentRowChanged(m_current);
}

void RecordSetModel::onDataReset()
{
    // Closing can change the columns as well, which only a full reset tells the views.
    if (!m_set || !m_set->isOpen()) {
        rebuild();
        return;
    }
    emit rowsReplaced();
    // Only the number of rows is told as inserted or removed rows at the end, and everything
    // else as changed data: a reset would make every view rebuild its million row headers.
    const int oldTotal = rowCount();
    const int count = m_set->recordCount();
    const int insertRow =
        m_set->state() == RecordSet::State::Insert ? qBound(0, m_set->recNo(), count) : -1;
    const int total = count + (insertRow >= 0 ? 1 : 0);
    // From 10 rows to 12, rows 10 and 11 are announced as new; from 10 to 7, rows 7 to 9 as
    // removed. The counts change between begin and end, where views expect rowCount() to change.
    if (total > oldTotal) {
        ++m_changing;
        beginInsertRows({}, oldTotal, total - 1);
        m_count = count;
        m_insertRow = insertRow;
        endInsertRows();
        --m_changing;
    } else if (total < oldTotal) {
        ++m_changing;
        beginRemoveRows({}, total, oldTotal - 1);
        m_count = count;
        m_insertRow = insertRow;
        endRemoveRows();
        --m_changing;
    } else {
        // An equal total can still hide a change: 5 stored rows and an insert row become 6 stored
        // rows after a post.
        m_count = count;
        m_insertRow = insertRow;
    }
    if (total > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(total - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, 0, total - 1);
    }
    m_current = currentRow();
    emit currentRowChanged(m_current);
}

void RecordSetModel::onStateChanged()
{
    const bool inserting = m_set && m_set->state() == RecordSet::State::Insert;
    // Rows change only when m_insertRow disagrees with the state. If a reset or rebuild has
    // already taken the new row into account, just the current row is refreshed.
    if (inserting && m_insertRow < 0) {
        const int row = qBound(0, m_set->recNo(), m_count);
        ++m_changing;
        beginInsertRows({}, row, row);
        m_insertRow = row;
        endInsertRows();
        --m_changing;
    } else if (!inserting && m_insertRow >= 0) {
        ++m_changing;
        beginRemoveRows({}, m_insertRow, m_insertRow);
        m_insertRow = -1;
        endRemoveRows();
        --m_changing;
    }
    onCurrentChanged();
}

void RecordSetModel::onCurrentChanged()
{
    const int old = m_current;
    m_current = currentRow();
    // The row left behind is refreshed too, as its header still shows the marker. An old row that
    // no longer exists is ignored by refreshRow.
    refreshRow(old);
    if (m_current != old)
        refreshRow(m_current);
    emit currentRowChanged(m_current);
}

void RecordSetModel::onFieldChanged(const QString &)
{
    refreshRow(currentRow());
}

void RecordSetModel::onRowChanged(int row)
{
    // Turns a record number into a model row: with the insert row at 2, record 1 stays in row 1
    // and record 2 stands in row 3.
    refreshRow(m_insertRow >= 0 && row >= m_insertRow ? row + 1 : row);
}

void RecordSetModel::refreshRow(int row)
{
    if (row < 0 || row >= rowCount() || columnCount() == 0)
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

int RecordSetModel::currentRow() const
{
    if (!m_set || !m_set->isOpen())
        return -1;
    const int row = m_insertRow >= 0 ? m_insertRow : m_set->recNo();
    // The set's position may lie outside the rows the views know; that counts as no current row.
    return row >= 0 && row < rowCount() ? row : -1;
}

int RecordSetModel::recordRow(int modelRow) const
{
    // With the insert row at 2, rows 0, 1 and 3 are records 0, 1 and 2, and row 2 itself gives -1
    // because it has no stored record yet.
    if (m_insertRow < 0 || modelRow < m_insertRow)
        return modelRow;
    return modelRow == m_insertRow ? -1 : modelRow - 1;
}

bool RecordSetModel::moveToRow(int row)
{
    if (!m_set || !m_set->isOpen() || row < 0 || row >= rowCount())
        return false;
    // Staying in the same row does not settle the pending record.
    if (row == currentRow())
        return true;
    const bool inserting = m_insertRow >= 0;
    int wanted = recordRow(row);
    if (m_set->isPending()) {
        // Count and position are taken before settling, since they are what shows afterwards
        // whether a record was added or moved.
        const int before = m_set->recordCount();
        const int oldRow = inserting ? -1 : m_set->recNo();
        m_set->checkBrowseMode();
        // Still pending means the record was not settled, so the move is given up.
        if (m_set->isPending())
            return false;
        // A post may have added the new record or moved the edited one in the order; the row
        // the user pointed at is then one further down or up.
        const int after = m_set->recordCount();
        const int newRow = m_set->recNo();
        // With the insert row at 2, a click on row 4 means record 3. If the post puts the new
        // record at 1, the wanted one moves up to 4. If the count did not grow, nothing shifts.
        if (inserting && after == before + 1) {
            wanted += wanted >= newRow ? 1 : 0;
        } else if (!inserting && after == before && oldRow != newRow) {
            // Takes the edited record out of its old place, then puts it in at the new one. Moving
            // record 1 to place 3 turns a wanted 3 into 2, while a wanted 4 goes to 3 and back to
            // 4.
            wanted -= oldRow < wanted ? 1 : 0;
            wanted += wanted >= newRow ? 1 : 0;
        }
    }
    m_set->moveTo(wanted);
    return m_set->recNo() == wanted && currentRow() == row;
}

bool RecordSetModel::cellEditable(int column) const
{
    // isEditable also covers a missing set, so m_set can be used below.
    if (m_readOnly || !isEditable(m_set) || column < 0 || column >= m_effective.size() ||
        m_effective.at(column).readOnly)
        return false;
    const int field = fieldOfColumn(column);
    return field >= 0 && m_set->fieldDefs().at(field).type != FieldType::AutoInc;
}

bool RecordSetModel::writeText(const QModelIndex &index, const QString &text, bool report)
{
    bool ok = false;
    if (m_changing > 0)
        return false; // a view commits its editor while rows come and go: not a user's edit
    platform::guarded([&] {
        if (!m_set || !m_set->isOpen() || !index.isValid() || !cellEditable(index.column()))
            return;
        const int field = fieldOfColumn(index.column());
        // Moving may settle another pending record first. What that or edit() throws reaches the
        // guard whatever `report` says; `report` only decides about a text that does not convert.
        if (index.row() != currentRow() && !moveToRow(index.row()))
            return;
        if (!m_set->isPending())
            m_set->edit();
        // The record set may have stayed out of edit without throwing; nothing is written then.
        if (!m_set->isPending())
            return;
        try {
            m_set->field(field).setAsString(text);
            ok = true;
        } catch (const DatabaseError &) {
            // While typing, a text need not convert yet ("-", "1,"); it is checked on commit.
            if (report)
                throw;
        }
    });
    return ok;
}

bool RecordSetModel::validCell(const QModelIndex &index) const
{
    // Asked for every cell: the counts without the virtual calls of rowCount and columnCount.
    return index.isValid() && index.model() == this && index.row() < shownRows() &&
           index.column() < m_effective.size();
}

QVariant RecordSetModel::cellValue(int row, int field) const
{
    // The new record has no number to read by, so its value comes from the set's current field.
    if (isInsertRow(row))
        return m_set->field(field).value();
    return m_set->rowValue(recordRow(row), field);
}

QString RecordSetModel::cellText(int row, int field, const GridColumn &column) const
{
    // A formatter gets the value itself and not the field's text.
    if (column.format)
        return column.format(cellValue(row, field));
    if (isInsertRow(row))
        return m_set->field(field).asString();
    return m_set->rowText(recordRow(row), field);
}

int RecordSetModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a cell has no rows below it.
    return parent.isValid() ? 0 : shownRows();
}

int RecordSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_effective.size());
}

QVariant RecordSetModel::data(const QModelIndex &index, int role) const
{
    if (!validCell(index) || !m_set || !m_set->isOpen())
        return {};
    const int field = fieldOfColumn(index.column());
    // The columns may have been resolved against an earlier list of fields, so the number is
    // checked against the present one.
    if (field < 0 || field >= m_set->fieldCount())
        return {};
    // Painting must never throw: a row that cannot be read (a lost connection) shows empty,
    // and the error appears with the next action that needs the database.
    try {
        switch (role) {
        case Qt::DisplayRole:
            return cellText(index.row(), field, m_effective.at(index.column()));
        // Leaves out the column's formatter, so an editor starts with the field's own text and not
        // with, say, a currency sign that may not convert back.
        case Qt::EditRole:
            if (isInsertRow(index.row()))
                return m_set->field(field).asString();
            return m_set->rowText(recordRow(index.row()), field);
        case Qt::TextAlignmentRole: {
            const platform::db::FieldDef &def = m_set->fieldDefs().at(field);
            // Boolean is kept on the left even where the field definition counts it as numeric.
            const bool number = def.isNumeric() && def.type != FieldType::Boolean;
            return QVariant::fromValue(
                Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
        }
        default:
            return {};
        }
    } catch (const std::exception &) {
        return {};
    }
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < m_effective.size())
            return m_effective.at(section).title;
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (section < 0 || section >= rowCount())
        return {};
    if (role == Qt::DisplayRole) {
        // The row marker of the old grids: current row, edited row, new row.
        if (section != currentRow())
            return QString();
        // m_set is valid here: without an open set currentRow() is -1, which no section that
        // passed the range check equals.
        switch (m_set->state()) {
        case RecordSet::State::Insert:
            return QStringLiteral("*");
        case RecordSet::State::Edit:
            return QStringLiteral("I");
        default:
            return QStringLiteral("▶");
        }
    }
    if (role == Qt::SizeHintRole)
        return QSize(14, 14);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags RecordSetModel::flags(const QModelIndex &index) const
{
    if (!validCell(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (cellEditable(index.column()))
        result |= Qt::ItemIsEditable;
    return result;
}

bool RecordSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !validCell(index))
        return false;
    // A view commits its editor through here, so a text that does not convert is reported to the
    // user.
    return writeText(index, value.toString(), true);
}

} // namespace platform::dbwidgets
