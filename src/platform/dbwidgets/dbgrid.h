#pragma once

#include "platform/dbwidgets/fieldlink.h"
#include "platform/dbwidgets/recordsetmodel.h"

#include <QPointer>
#include <QTableView>

namespace platform::dbwidgets {

// Represents the data grid of the office forms over a record set. The purpose of this class is
// browsing and editing the rows of a record set of any size: the grid's current row is the record
// set's current record in both directions; typing into a cell edits the record, leaving the row
// posts it, Esc cancels it, Insert adds a row and Ctrl+Delete deletes one after "Datensatz
// löschen?". With readOnly set nothing of this changes the table; moving still works. Tab moves
// between cells, Ctrl+Tab out of the grid.
class DBGrid : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)

public:
    explicit DBGrid(QWidget *parent = nullptr);

    void setDataSource(platform::db::RecordSet *set) { m_link->setDataSource(set); }
    platform::db::RecordSet *dataSource() const { return m_link->dataSource(); }

    // Empty: one column per field, titled with its name.
    void setColumns(const QList<GridColumn> &columns);
    QList<GridColumn> columns() const { return m_model->columns(); }

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_model->isReadOnly(); }

    RecordSetModel *recordSetModel() const { return m_model; }

    // The width a column gets when it names none: the field's display width in the grid's font,
    // at least the title's.
    int defaultColumnWidth(int column) const;

    // Hands an open cell editor's text to the record and closes the editor. A text that does not
    // convert is reported to the user and throws Abort. updateRecord(set) calls it.
    void updateRecord();

    // Grid actions, as the keys do them.
    void insertRecord();
    void deleteRecord(); // asks "Datensatz löschen?" first
    void cancelRecord();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class GridSelectionModel;
    friend class GridDelegate;
    bool acceptCurrent(const QModelIndex &index);
    void followRecordSet();
    void applyWidths();
    void closeOpenEditor();
    bool commitEditor(bool report);

    FieldLink *m_link;
    RecordSetModel *m_model;
    QPointer<QWidget> m_editor; // the cell editor, while one is open
    QPersistentModelIndex m_editorIndex;
    QString m_failedText;      // the editor text just refused, not to be reported twice
    QVector<int> m_userWidths; // widths the user dragged, kept across new column lists
    bool m_following = false;
    bool m_applyingWidths = false;
};

} // namespace platform::dbwidgets
