#include "platform/dbwidgets/dbgrid.h"

#include "platform/dialogs/handlerguard.h"
#include "platform/dialogs/messagedlg.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTimer>

namespace platform::dbwidgets {

using platform::db::FieldType;
using platform::db::RecordSet;

// Lets the current row change only when the record set could move there, so the grid never
// shows a row as current that the record set refused (a post the before-post rule stopped).
class GridSelectionModel : public QItemSelectionModel
{
public:
    GridSelectionModel(RecordSetModel *model, DBGrid *grid)
        : QItemSelectionModel(model, grid), m_grid(grid), m_model(model)
    {
    }

    void setCurrentIndex(const QModelIndex &index, SelectionFlags command) override
    {
        if (!m_grid->acceptCurrent(index))
            return;
        QItemSelectionModel::setCurrentIndex(index, command);
    }

    void select(const QItemSelection &selection, SelectionFlags command) override
    {
        // Only cells of the current record are ever selected.
        const int row = m_model->currentRow();
        QItemSelection kept;
        for (const QItemSelectionRange &range : selection) {
            if (row >= 0 && range.top() <= row && row <= range.bottom())
                kept.select(m_model->index(row, range.left()), m_model->index(row, range.right()));
        }
        if (kept.isEmpty() && !selection.isEmpty())
            return; // a click on a row the record set did not move to
        QItemSelectionModel::select(kept, command);
    }
    using QItemSelectionModel::select;

private:
    DBGrid *m_grid;
    RecordSetModel *m_model;
};

// The cell editor: hands each change to the record at once (so that a post from the navigator
// or the window finds it) and reports a text that does not convert when the cell is left.
class GridDelegate : public QStyledItemDelegate
{
public:
    explicit GridDelegate(DBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        RecordSetModel *model = m_grid->recordSetModel();
        RecordSet *set = model->recordSet();
        const int field = model->fieldOfColumn(index.column());
        if (set && field >= 0) {
            const platform::db::FieldDef &def = set->fieldDefs().at(field);
            if (def.type == FieldType::String && def.size > 0)
                editor->setMaxLength(def.size);
            editor->setValidator(createCharValidator(def.type, editor));
        }
        if (index.data(Qt::TextAlignmentRole).isValid())
            editor->setAlignment(index.data(Qt::TextAlignmentRole).value<Qt::Alignment>());
        const QPersistentModelIndex cell(index);
        QObject::connect(editor, &QLineEdit::textEdited, editor,
                         [this, editor, cell](const QString &text) {
                             editor->setProperty("dirty", true);
                             m_grid->recordSetModel()->writeText(cell, text, false);
                         });
        m_grid->m_editor = editor;
        m_grid->m_editorIndex = index;
        return editor;
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        if (m_grid->m_editor == editor)
            m_grid->m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The record echoes every keystroke back as a data change; the editor keeps its text.
        if (editor->property("dirty").toBool())
            return;
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *,
                      const QModelIndex &index) const override
    {
        if (!editor->property("dirty").toBool())
            return; // an editor only opened and closed changes nothing
        auto *line = static_cast<QLineEdit *>(editor);
        if (m_grid->recordSetModel()->writeText(index, line->text(), true))
            editor->setProperty("dirty", false);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QLineEdit *>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            switch (key->key()) {
            case Qt::Key_Escape:
                m_grid->cancelRecord();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Ends the cell edit here, so that Enter does not also press a dialog's default
                // button; a text that does not convert keeps the editor open.
                if (m_grid->commitEditor(true))
                    m_grid->closeOpenEditor();
                return true;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                if (key->modifiers() & Qt::ControlModifier) {
                    // Ctrl+Tab leaves the grid; the cell edit ends first, as on every way out.
                    if (m_grid->commitEditor(true)) {
                        m_grid->closeOpenEditor();
                        QKeyEvent leave(QEvent::KeyPress, key->key(), key->modifiers());
                        QCoreApplication::sendEvent(m_grid, &leave);
                    }
                    return true;
                }
                [[fallthrough]];
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                // The view would take the focus from the editor first; a text that does not
                // convert must stop the move here, with its editor still open.
                if (!m_grid->commitEditor(true))
                    return true;
                break;
            default:
                break;
            }
        }
        if (editor && event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Another window or a menu took the focus for a moment: the cell stays as it is.
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                return false;
            if (!m_grid->commitEditor(true))
                return false; // reported; the editor keeps the text for correcting
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    DBGrid *m_grid;
};

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent), m_link(new FieldLink(this)), m_model(new RecordSetModel(this))
{
    setModel(m_model);
    setSelectionModel(new GridSelectionModel(m_model, this));
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Fixed row heights: a view must never measure a million rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(8);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(8); // forms give narrow columns (24 pixels)
    horizontalHeader()->setSectionsClickable(false);

    m_link->onUpdateData = [this] { updateRecord(); };
    // The cell editor's text belongs to the pending record: when the record set leaves editing
    // by any way (a post has taken the text already, a cancel discards it), the editor goes too.
    m_link->onStateChange = [this] {
        RecordSet *set = dataSource();
        if (!set || !set->isPending())
            closeOpenEditor();
    };
    connect(m_link, &FieldLink::sourceChanged, this, [this](RecordSet *set) {
        m_userWidths.clear();
        m_model->setRecordSet(set);
    });
    connect(m_model, &RecordSetModel::currentRowChanged, this, &DBGrid::followRecordSet);
    connect(m_model, &RecordSetModel::rowsReplaced, this, &DBGrid::closeOpenEditor);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::applyWidths);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &DBGrid::closeOpenEditor);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                if (m_applyingWidths)
                    return;
                if (m_userWidths.size() <= column)
                    m_userWidths.resize(column + 1, -1);
                m_userWidths[column] = width;
            });
}

void DBGrid::setColumns(const QList<GridColumn> &columns)
{
    m_userWidths.clear();
    m_model->setColumns(columns);
}

void DBGrid::setReadOnly(bool readOnly)
{
    if (readOnly)
        closeOpenEditor();
    m_model->setReadOnly(readOnly);
}

int DBGrid::defaultColumnWidth(int column) const
{
    const QList<GridColumn> &columns = m_model->effectiveColumns();
    if (column < 0 || column >= columns.size())
        return 64;
    const QFontMetrics titleMetrics(horizontalHeader()->font());
    const int titleWidth = titleMetrics.horizontalAdvance(columns.at(column).title) + 12;
    RecordSet *set = m_model->recordSet();
    const int field = m_model->fieldOfColumn(column);
    if (!set || field < 0)
        return qMax(64, titleWidth);
    // The old platform's display widths in characters per type.
    const platform::db::FieldDef &def = set->fieldDefs().at(field);
    int chars = 10;
    switch (def.type) {
    case FieldType::String:
    case FieldType::Lookup:
        chars = def.size > 0 ? qMin(def.size, 50) : 20;
        break;
    case FieldType::SmallInt:
        chars = 6;
        break;
    case FieldType::Integer:
    case FieldType::AutoInc:
        chars = 11;
        break;
    case FieldType::LargeInt:
        chars = 15;
        break;
    case FieldType::Boolean:
        chars = 5;
        break;
    case FieldType::DateTime:
        chars = 18;
        break;
    default:
        chars = 10;
        break;
    }
    const int width = chars * fontMetrics().averageCharWidth() + 8;
    return qMax(width, titleWidth);
}

void DBGrid::applyWidths()
{
    m_applyingWidths = true;
    const QList<GridColumn> &columns = m_model->effectiveColumns();
    for (int c = 0; c < columns.size(); ++c) {
        int width = c < m_userWidths.size() ? m_userWidths.at(c) : -1;
        if (width <= 0)
            width = columns.at(c).width > 0 ? columns.at(c).width : defaultColumnWidth(c);
        horizontalHeader()->resizeSection(c, width);
    }
    m_applyingWidths = false;
}

bool DBGrid::acceptCurrent(const QModelIndex &index)
{
    if (m_following || m_model->isChangingRows() || !index.isValid() || !m_model->recordSet())
        return true;
    const int row = m_model->currentRow();
    if (row < 0 || index.row() == row)
        return true;
    // The editor's text belongs to the record it was typed for: hand it over before leaving.
    if (!commitEditor(true))
        return false;
    closeOpenEditor();
    bool reached = false;
    platform::guarded([&] { reached = m_model->moveToRow(index.row()); });
    return reached;
}

void DBGrid::followRecordSet()
{
    const int row = m_model->currentRow();
    const QModelIndex current = currentIndex();
    if (row < 0 || (current.isValid() && current.row() == row))
        return;
    closeOpenEditor();
    int column = current.isValid() ? current.column() : 0;
    while (column < m_model->columnCount() - 1 && isColumnHidden(column))
        ++column;
    if (column >= m_model->columnCount())
        return;
    const QModelIndex target = m_model->index(row, column);
    m_following = true;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    m_following = false;
    scrollTo(target);
}

bool DBGrid::commitEditor(bool report)
{
    if (!m_editor || !m_editor->property("dirty").toBool())
        return true;
    auto *line = qobject_cast<QLineEdit *>(m_editor.data());
    if (!line || !m_editorIndex.isValid())
        return true;
    // One refusal per action: the focus change and the move that follow it would report the
    // same text again.
    if (line->text() == m_failedText)
        return false;
    if (!m_model->writeText(m_editorIndex, line->text(), report)) {
        if (report) {
            m_failedText = line->text();
            QTimer::singleShot(0, this, [this] { m_failedText.clear(); });
        }
        return false;
    }
    m_editor->setProperty("dirty", false);
    return true;
}

void DBGrid::closeOpenEditor()
{
    if (m_editor)
        closeEditor(m_editor, QAbstractItemDelegate::NoHint);
    m_editor = nullptr;
}

void DBGrid::updateRecord()
{
    if (!commitEditor(true))
        throw platform::Abort(); // the message is shown; the post must not happen
    closeOpenEditor();
}

void DBGrid::insertRecord()
{
    RecordSet *set = dataSource();
    if (isReadOnly() || !isEditable(set))
        return;
    platform::guarded([&] {
        dbwidgets::updateRecord(set);
        set->insert();
    });
}

void DBGrid::deleteRecord()
{
    RecordSet *set = dataSource();
    if (isReadOnly() || !isEditable(set) || (set->isEmpty() && !set->isPending()))
        return;
    closeOpenEditor();
    if (platform::MessageDlg(QStringLiteral("Datensatz löschen?"), platform::MsgKind::Confirmation,
                             platform::MsgButton::Ok | platform::MsgButton::Cancel) !=
        platform::MsgButton::Ok)
        return;
    platform::guarded([&] { set->deleteRecord(); });
}

void DBGrid::cancelRecord()
{
    closeOpenEditor();
    RecordSet *set = dataSource();
    platform::guarded([&] {
        if (set && set->isPending())
            set->cancel();
    });
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
        insertRecord();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete && mods == Qt::ControlModifier) {
        deleteRecord();
        event->accept();
        return;
    }
    // Tab goes from cell to cell and never out; Ctrl+Tab leaves the grid for the next control
    // (Ctrl+Shift+Tab for the one before), so that a keyboard reaches the form's buttons.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        (mods & Qt::ControlModifier)) {
        QAbstractScrollArea::focusNextPrevChild(event->key() == Qt::Key_Tab &&
                                                !(mods & Qt::ShiftModifier));
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        RecordSet *set = dataSource();
        if (set && set->isPending() && !isReadOnly()) {
            cancelRecord();
            event->accept();
        } else {
            event->ignore(); // a dialog's cancel button
        }
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace platform::dbwidgets
