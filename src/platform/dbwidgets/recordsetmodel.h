#pragma once

#include "platform/db/recordset.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <functional>

namespace platform::dbwidgets {

// Turns a field value into the text a grid cell shows (the field's own text when not set).
using Formatter = std::function<QString(const QVariant &value)>;

// The value in the locale's currency format ("1.234,50 €" in German); empty for null.
Formatter currencyFormatter();

// One column of a grid: the field it shows, its title (the field name when empty), its width in
// pixels (-1: the field's default display width), an optional display function, and whether the
// column refuses editing even in an editable grid.
struct GridColumn
{
    QString field;
    QString title;
    int width = -1;
    Formatter format;
    bool readOnly = false;
};

// Represents a record set as a table of rows and columns for Qt's item views. The purpose of this
// class is the grid over a record set of any size: data() reads single rows through the record
// set's own paged access (rowValue), so only the rows a view asks for are ever fetched. A record
// being inserted appears as an extra row where it stands; the current row reads pending values.
class RecordSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit RecordSetModel(QObject *parent = nullptr);

    void setRecordSet(platform::db::RecordSet *set);
    platform::db::RecordSet *recordSet() const { return m_set; }

    // Empty: every field of the record set, titled with its name.
    void setColumns(const QList<GridColumn> &columns);
    QList<GridColumn> columns() const { return m_columns; }
    // The columns in effect (the explicit ones, or one per field).
    const QList<GridColumn> &effectiveColumns() const { return m_effective; }
    int fieldOfColumn(int column) const;

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // The model row of the current record (the new one while inserting), -1 when there is none.
    int currentRow() const;
    bool isInsertRow(int row) const { return m_insertRow >= 0 && row == m_insertRow; }

    // Makes the record shown in `row` current, settling a pending record first, so that the row
    // the user chose is reached even when posting moved or added rows. Throws what the record set
    // throws (Abort for a refused post); false when it did not get there.
    bool moveToRow(int row);

    // Writes a cell's text into the record (moving to its row and starting an edit if need be).
    // With report, a failure is shown to the user; without, a text that does not convert yet is
    // passed over silently. True when the field now holds the text.
    bool writeText(const QModelIndex &index, const QString &text, bool report);

    // Rows are being inserted, removed or reset: views move their current index on their own
    // then, which is no move of the user's.
    bool isChangingRows() const { return m_changing > 0; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // The current row may have changed (another record, an insert, new rows); views follow it.
    void currentRowChanged(int row);
    // Rows were re-read or re-ordered: an open editor no longer stands on its record.
    void rowsReplaced();

private:
    void rebuild();
    void onDataReset();
    void onStateChanged();
    void onCurrentChanged();
    void onFieldChanged(const QString &field);
    void onRowChanged(int row);
    void refreshRow(int row);
    void resolveColumns();
    int recordRow(int modelRow) const;
    bool cellEditable(int column) const;
    bool validCell(const QModelIndex &index) const;
    // The rows the views know: the stored ones and the row being inserted.
    int shownRows() const { return m_count + (m_insertRow >= 0 ? 1 : 0); }
    QVariant cellValue(int row, int field) const;
    QString cellText(int row, int field, const GridColumn &column) const;

    QPointer<platform::db::RecordSet> m_set;
    QList<QMetaObject::Connection> m_connections;
    QList<GridColumn> m_columns;
    QList<GridColumn> m_effective;
    QVector<int> m_fields; // field number per column, -1 for an unknown name
    int m_count = 0;       // stored rows as the views know them
    int m_insertRow = -1;
    int m_current = -1;
    bool m_readOnly = false;
    int m_changing = 0;
};

} // namespace platform::dbwidgets
