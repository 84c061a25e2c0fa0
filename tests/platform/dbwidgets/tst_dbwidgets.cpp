#include "fixture.h"
#include "platform/core/errors.h"
#include "platform/dbwidgets/dbcombobox.h"
#include "platform/dbwidgets/dbedit.h"
#include "platform/dbwidgets/dbgrid.h"
#include "platform/dbwidgets/dblookupcombobox.h"
#include "platform/dbwidgets/dbnavigator.h"
#include "platform/dbwidgets/dbtext.h"
#include "platform/dbwidgets/recordsetmodel.h"
#include "testsupport/messageanswers.h"
#include "testsupport/paintcounter.h"
#include "ui_promoted.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace platform::dbwidgets;
using platform::MsgButton;
using platform::db::RecordSet;
using State = platform::db::RecordSet::State;

namespace {

// Keys go where a user's keys go: to the widget that has the focus (a grid's cell editor, say).
void typeKeys(const QString &text)
{
    for (QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1() ? c.toLatin1() : 'x');
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

bool showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

QList<GridColumn> priceColumns()
{
    GridColumn nr;
    nr.field = QStringLiteral("Nr");
    nr.width = 24;
    GridColumn text;
    text.field = QStringLiteral("Beschreibung");
    text.width = 100;
    GridColumn price;
    price.field = QStringLiteral("Preis");
    price.format = currencyFormatter();
    GridColumn amount;
    amount.field = QStringLiteral("Menge");
    amount.title = QStringLiteral("Anzahl");
    return {nr, text, price, amount};
}

// Shown and active, the focus on one cell of the grid: where a user's typing starts.
bool focusCell(DBGrid &grid, int row, int column)
{
    if (!showActive(grid.window()))
        return false;
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(row, column));
    return true;
}

enum class Columns
{
    PriceList,
    AllFields
};

// The fixture's price table in a grid of its own, where most grid cases start.
struct GridFixture : DbFixture
{
    explicit GridFixture(Columns columns = Columns::PriceList)
    {
        grid.setDataSource(&table());
        if (columns == Columns::PriceList)
            grid.setColumns(priceColumns());
    }
    bool focusCell(int row, int column) { return ::focusCell(grid, row, column); }

    DBGrid grid;
};

// A window whose controls stand one below the other, in the order they are added (and tabbed).
struct StackedWindow
{
    template <typename W> W *add(const QString &name = QString())
    {
        auto *w = new W(&window);
        w->setObjectName(name);
        layout->addWidget(w);
        return w;
    }

    QWidget window;
    QVBoxLayout *layout = new QVBoxLayout(&window);
};

// Items one at a time, as a form made in the designer adds them.
void addItemsOneByOne(QComboBox *box, const QStringList &items)
{
    for (const QString &item : items)
        box->addItem(item);
}

} // namespace

class TestDbWidgets : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_answers = std::make_unique<testsupport::MessageAnswers>(); }
    void cleanup()
    {
        QCOMPARE(m_answers->unexpected(), 0);
        QCOMPARE(m_answers->pendingAnswers(), 0);
        m_answers.reset();
    }

    // RecordSetModel
    void modelPassesTesterThroughEveryChange();
    void modelShowsTheNewRecordWhereItStands();
    void modelReadsPendingValuesOfTheCurrentRow();
    void modelFormatsAndAligns();
    void modelMoveReachesTheChosenRecordAfterAPostMovedRows_data();
    void modelMoveReachesTheChosenRecordAfterAPostMovedRows();
    void modelFetchesOnlyTheRowsAskedFor();

    // DBGrid
    void gridTitlesAndWidths();
    void gridTypingEditsTheRecordAndLeavingTheRowPosts();
    void gridReadOnlyRefusesEveryChange();
    void gridInsertKeyAddsARow();
    void gridCtrlDeleteAsksFirst_data();
    void gridCtrlDeleteAsksFirst();
    void gridEscCancelsTheEdit();
    void gridCancelFromAnySourceDropsTheCellText_data();
    void gridCancelFromAnySourceDropsTheCellText();
    void gridFollowsTheRecordSetAndMovesIt();
    void gridRefusedPostKeepsTheRow();
    void gridTextThatDoesNotConvertIsReportedAndKept();
    void gridTextThatDoesNotConvertStopsAClickOnAnotherRow();
    void gridEnterEndsTheCellEditOnly();
    void gridCtrlTabLeavesTheGrid_data();
    void gridCtrlTabLeavesTheGrid();
    void gridInADesignerForm();
    void gridOpenEditorSurvivesChangesFromElsewhere();

    // DBEdit, DBText
    void editShowsAndFollows();
    void editTypingReachesTheFieldAtOnce();
    void editLengthAndCharacters_data();
    void editLengthAndCharacters();
    void editReadOnlyWhenTheFieldCannotBeWritten();
    void editReportsATextThatDoesNotConvertOnLeaving();
    void editEscUndoesThisFieldsTyping();
    void textFollowsEditsAndMoves();
    void controlShowsARecordThatComesWithAResetOnce_data();
    void controlShowsARecordThatComesWithAResetOnce();
    void controlFollowsItsFieldWhenTheColumnsChange();

    // DBComboBox, DBLookupComboBox
    void comboTakesFreeTextAndItems();
    void comboAsDropDownListShowsOnlyItems();
    void lookupShowsTheListFieldAndWritesTheKey();
    void lookupOnALookupFieldWritesItsKeyField();

    // What every bound control shares
    void unchangedValueLeavesTheControlAlone_data();
    void unchangedValueLeavesTheControlAlone();
    void typingInTheMiddleStaysInTheMiddle_data();
    void typingInTheMiddleStaysInTheMiddle();

    // DBNavigator
    void navigatorEnablesByPositionAndState();
    void navigatorMovesPostsAndCancels();
    void navigatorHintsAndVisibleButtons();
    void navigatorPostHandsOverTheFocusedEdit();
    void navigatorRefusedPostStaysPending();
    void setDataSourceBindsAFormsControls();

private:
    std::unique_ptr<testsupport::MessageAnswers> m_answers;
};

void TestDbWidgets::modelPassesTesterThroughEveryChange()
{
    DbFixture f;
    RecordSetModel model;
    model.setRecordSet(&f.table());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    RecordSet &t = f.table();
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.columnCount(), t.fieldCount());
    t.next();
    t.edit();
    t.field(QStringLiteral("Beschreibung")).setAsString(QStringLiteral("Zeitung"));
    t.post();
    t.insert();
    QCOMPARE(model.rowCount(), 6);
    t.field(QStringLiteral("Beschreibung")).setAsString(QStringLiteral("Neu"));
    t.post();
    QCOMPARE(model.rowCount(), 6);
    t.append();
    QCOMPARE(model.rowCount(), 7);
    t.cancel();
    QCOMPARE(model.rowCount(), 6);
    t.first();
    t.deleteRecord();
    QCOMPARE(model.rowCount(), 5);
    f.table().setIndexFieldNames(QStringLiteral("Beschreibung"));
    t.refresh();
    t.close();
    QCOMPARE(model.rowCount(), 0);
    t.open();
    QCOMPARE(model.rowCount(), 5);
}

void TestDbWidgets::modelShowsTheNewRecordWhereItStands()
{
    DbFixture f;
    RecordSetModel model;
    model.setRecordSet(&f.table());
    const int text = f.table().fieldIndex(QStringLiteral("Beschreibung"));
    f.table().moveTo(2);
    f.table().insert();
    QCOMPARE(model.rowCount(), 6);
    QVERIFY(model.isInsertRow(2));
    QCOMPARE(model.currentRow(), 2);
    QCOMPARE(model.index(2, text).data().toString(), QString());
    QCOMPARE(model.index(3, text).data().toString(), QStringLiteral("Chiffre"));
    QCOMPARE(model.index(1, text).data().toString(), QStringLiteral("Banner"));
    QCOMPARE(model.headerData(2, Qt::Vertical).toString(), QStringLiteral("*"));
    f.table().field(text).setAsString(QStringLiteral("Neu"));
    QCOMPARE(model.index(2, text).data().toString(), QStringLiteral("Neu"));
    f.table().cancel();
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.index(2, text).data().toString(), QStringLiteral("Chiffre"));
}

void TestDbWidgets::modelReadsPendingValuesOfTheCurrentRow()
{
    DbFixture f;
    RecordSetModel model;
    model.setRecordSet(&f.table());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const int text = f.table().fieldIndex(QStringLiteral("Beschreibung"));
    f.table().moveTo(1);
    f.table().edit();
    QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("I"));
    changed.clear();
    f.table().field(text).setAsString(QStringLiteral("Geändert"));
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last().at(0).toModelIndex().row(), 1);
    QCOMPARE(model.index(1, text).data().toString(), QStringLiteral("Geändert"));
    f.table().cancel();
    QCOMPARE(model.index(1, text).data().toString(), QStringLiteral("Banner"));
    QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("▶"));
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QString());
}

void TestDbWidgets::modelFormatsAndAligns()
{
    DbFixture f;
    f.table().edit();
    f.table().field(QStringLiteral("Nr")).setAsString(QStringLiteral("2,5"));
    f.table().post();
    RecordSetModel model;
    model.setRecordSet(&f.table());
    model.setColumns(priceColumns());
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Anzahl"));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nr"));
    // Nr without decimals when whole; the currency in the locale's format; the edit text plain.
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("2"));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("2,5"));
    QCOMPARE(model.index(1, 2).data().toString(), QLocale().toCurrencyString(21.0));
    QCOMPARE(model.index(1, 2).data(Qt::EditRole).toString(), QStringLiteral("21,00"));
    QCOMPARE(model.index(1, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
    QCOMPARE(model.index(1, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignLeft);
    QVERIFY(model.flags(model.index(1, 1)).testFlag(Qt::ItemIsEditable));
    model.setReadOnly(true);
    QVERIFY(!model.flags(model.index(1, 1)).testFlag(Qt::ItemIsEditable));
}

void TestDbWidgets::modelMoveReachesTheChosenRecordAfterAPostMovedRows_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<int>("clickedRow");
    // Order by Beschreibung: Anzeige, Banner, Chiffre, Druck, Eintrag.
    QTest::newRow("edited record moves down past the chosen one") << false << "Zebra" << 3;
    QTest::newRow("edited record moves up past the chosen one") << false << "Aaa" << 1;
    QTest::newRow("new record lands above the chosen one") << true << "Aaa" << 4;
    QTest::newRow("new record lands below the chosen one") << true << "Zebra" << 1;
}

void TestDbWidgets::modelMoveReachesTheChosenRecordAfterAPostMovedRows()
{
    QFETCH(bool, inserting);
    QFETCH(QString, newText);
    QFETCH(int, clickedRow);
    DbFixture f;
    f.table().setIndexFieldNames(QStringLiteral("Beschreibung"));
    RecordSetModel model;
    model.setRecordSet(&f.table());
    const int text = f.table().fieldIndex(QStringLiteral("Beschreibung"));
    f.table().moveTo(2);
    if (inserting)
        f.table().insert();
    else
        f.table().edit();
    f.table().field(text).setAsString(newText);
    const QString chosen = model.index(clickedRow, text).data().toString();
    QVERIFY(model.moveToRow(clickedRow) || true);
    QCOMPARE(f.table().state(), State::Browse);
    QCOMPARE(f.table().field(text).asString(), chosen);
    QCOMPARE(model.index(model.currentRow(), text).data().toString(), chosen);
}

void TestDbWidgets::modelFetchesOnlyTheRowsAskedFor()
{
    DbFixture f(0);
    f.addRows(20000);
    f.table().refresh();
    RecordSetModel model;
    model.setRecordSet(&f.table());
    QCOMPARE(model.rowCount(), 20000);
    const int text = f.table().fieldIndex(QStringLiteral("Beschreibung"));
    QCOMPARE(model.index(19999, text).data().toString(), QStringLiteral("Posten 19999"));
    QCOMPARE(model.index(10, text).data().toString(), QStringLiteral("Posten 10"));
}

void TestDbWidgets::gridTitlesAndWidths()
{
    GridFixture f;
    QCOMPARE(f.grid.model()->columnCount(), 4);
    QCOMPARE(f.grid.horizontalHeader()->sectionSize(0), 24);
    QCOMPARE(f.grid.horizontalHeader()->sectionSize(1), 100);
    const int defaultWidth = f.grid.defaultColumnWidth(2);
    QVERIFY(defaultWidth > 24);
    QCOMPARE(f.grid.horizontalHeader()->sectionSize(2), defaultWidth);
    // Adding and deleting rows keeps the widths, the given ones and the ones the user dragged.
    f.grid.horizontalHeader()->resizeSection(3, 77);
    f.table().append();
    f.table().field(QStringLiteral("Beschreibung")).setAsString(QStringLiteral("Neu"));
    f.table().post();
    f.table().close();
    f.table().open();
    QCOMPARE(f.grid.horizontalHeader()->sectionSize(1), 100);
    QCOMPARE(f.grid.horizontalHeader()->sectionSize(3), 77);
    // Without a column list: every field, titled with its name.
    DBGrid all;
    all.setDataSource(&f.table());
    QCOMPARE(all.model()->columnCount(), f.table().fieldCount());
    QCOMPARE(all.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Beschreibung"));
}

void TestDbWidgets::gridTypingEditsTheRecordAndLeavingTheRowPosts()
{
    GridFixture f;
    QVERIFY(f.focusCell(1, 1));
    QCOMPARE(f.table().recNo(), 1);
    const qint64 id = f.idAt(1);
    typeKeys(QStringLiteral("Zeitung"));
    QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    // The first key started the edit, and the text is in the record before the cell is left.
    QCOMPARE(f.table().state(), State::Edit);
    QCOMPARE(f.table().field(QStringLiteral("Beschreibung")).asString(), QStringLiteral("Zeitung"));
    QCOMPARE(f.stored(QStringLiteral("Beschreibung"), id), QStringLiteral("Banner"));
    pressKey(Qt::Key_Down);
    QCOMPARE(f.table().state(), State::Browse);
    QCOMPARE(f.stored(QStringLiteral("Beschreibung"), id), QStringLiteral("Zeitung"));
    QCOMPARE(f.table().recNo(), 2);
    QCOMPARE(f.grid.currentIndex().row(), 2);
}

void TestDbWidgets::gridReadOnlyRefusesEveryChange()
{
    GridFixture f(Columns::AllFields);
    f.grid.setReadOnly(true);
    QVERIFY(f.focusCell(1, 2));
    typeKeys(QStringLiteral("xy"));
    pressKey(Qt::Key_Insert);
    pressKey(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f.table().state(), State::Browse);
    QCOMPARE(f.storedCount(), 5);
    QCOMPARE(f.table().field(QStringLiteral("Beschreibung")).asString(), QStringLiteral("Banner"));
    // Moving still works.
    pressKey(Qt::Key_Down);
    QCOMPARE(f.table().recNo(), 2);
    f.grid.setReadOnly(false);
    typeKeys(QStringLiteral("xy"));
    QCOMPARE(f.table().state(), State::Edit);
    QCOMPARE(f.table().field(QStringLiteral("Beschreibung")).asString(), QStringLiteral("xy"));
}

void TestDbWidgets::gridInsertKeyAddsARow()
{
    GridFixture f;
    QVERIFY(f.focusCell(3, 1));
    pressKey(Qt::Key_Insert);
    QCOMPARE(f.table().state(), State::Insert);
    QCOMPARE(f.grid.model()->rowCount(), 6);
    QCOMPARE(f.grid.currentIndex().row(), 3);
    typeKeys(QStringLiteral("Neu"));
    pressKey(Qt::Key_Up);
    QCOMPARE(f.table().state(), State::Browse);
    QCOMPARE(f.storedCount(), 6);
    QCOMPARE(f.grid.model()->rowCount(), 6);
    // Up from the new row (before "Druck") reaches "Chiffre", whatever row the new one took.
    QCOMPARE(f.table().field(QStringLiteral("Beschreibung")).asString(), QStringLiteral("Chiffre"));
    QCOMPARE(f.grid.currentIndex().row(), f.table().recNo());
}

void TestDbWidgets::gridCtrlDeleteAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("remaining");
    QTest::newRow("OK deletes") << int(MsgButton::Ok) << 4;
    QTest::newRow("Cancel keeps") << int(MsgButton::Cancel) << 5;
}

void TestDbWidgets::gridCtrlDeleteAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(int, remaining);
    GridFixture f(Columns::AllFields);
    QVERIFY(f.focusCell(2, 2));
    m_answers->setNextAnswer(MsgButton(answer));
    pressKey(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m_answers->texts(), QStringList{QStringLiteral("Datensatz löschen?")});
    const platform::ShownMessage &box = m_answers->shown().first();
    QCOMPARE(box.icon, platform::ShownMessage::Icon::Question);
    QCOMPARE(box.buttons, MsgButton::Ok | MsgButton::Cancel);
    QCOMPARE(f.storedCount(), remaining);
    QCOMPARE(f.grid.model()->rowCount(), remaining);
    QCOMPARE(f.grid.currentIndex().row(), f.table().recNo());
    QCOMPARE(f.table().field(QStringLiteral("Beschreibung")).asString(),
             remaining == 4 ? QStringLiteral("Druck") : QStringLiteral("Chiffre"));
}

void TestDbWidgets::gridEscCancelsTheEdit()
{
    GridFixture f;
    QVERIFY(f.focusCell(0, 1));
    typeKeys(QStringLiteral("Weg"));
    QCOMPARE(f.table().state(), State::Edit);
    pressKey(Qt::Key_Escape);
    QCOMPARE(f.table().state(), State::Browse);
    QCOMPARE(f.grid.model()->index(0, 1).data().toString(), QStringLiteral("Anzeige"));
    QCOMPARE(QApplication::focusWidget(), &f.grid);
    // A new row goes away with Esc, too.
    pressKey(Qt::Key_Insert);
    typeKeys(QStringLiteral("Neu"));
    pressKey(Qt::Key_Escape);
    QCOMPARE(f.table().state(), State::Browse);
    QCOMPARE(f.grid.model()->rowCount(), 5);
    QCOMPARE(f.storedCount(), 5);
}

// However the edit is cancelled, the cell editor goes with it: its text is neither stored by the
// next move nor the start of the next typing.
void TestDbWidgets::gridCancelFromAnySourceDropsTheCellText_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    for (const char *source : {"navigator", "Esc", "program"}) {
        const QString name = QString::fromLatin1(source);
        QTest::addRow("%s, text", source)
            << name << 1 << QStringLiteral("FALSCH") << QStringLiteral("Banner");
        QTest::addRow("%s, price", source)
            << name << 2 << QStringLiteral("777") << QStringLiteral("21");
    }
}

void TestDbWidgets::gridCancelFromAnySourceDropsTheCellText()
{
    QFETCH(QString, source);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    DbFixture f;
    StackedWindow window;
    auto *nav = window.add<DBNavigator>();
    auto *grid = window.add<DBGrid>();
    nav->setDataSource(&f.table());
    grid->setDataSource(&f.table());
    grid->setColumns(priceColumns());
    QVERIFY(focusCell(*grid, 1, column));
    const qint64 id = f.idAt(1);
    const QString field = column == 1 ? QStringLiteral("Beschreibung") : QStringLiteral("Preis");
    const QString shown = grid->model()->index(1, column).data().toString();
    typeKeys(typed);
    QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    QCOMPARE(f.table().state(), State::Edit);

    const auto cancel = [&] {
        if (source == QLatin1String("navigator"))
            QTest::mouseClick(nav->button(DBNavigator::Cancel), Qt::LeftButton);
        else if (source == QLatin1String("Esc"))
            pressKey(Qt::Key_Escape);
        else
            f.table().cancel();
    };
    cancel();
    QCOMPARE(f.table().state(), State::Browse);
    for (const QLineEdit *editor : grid->findChildren<QLineEdit *>())
        QVERIFY(!editor->isVisible());
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(grid->model()->index(1, column).data().toString(), shown);

    // New typing starts a new text.
    typeKeys(QStringLiteral("9"));
    QCOMPARE(f.table().field(field).value().toString(), QStringLiteral("9"));
    cancel();
    // The next move stores nothing of it, and a click on another row neither.
    pressKey(Qt::Key_Down);
    QCOMPARE(f.table().recNo(), 2);
    QCOMPARE(f.table().state(), State::Browse);
    QCOMPARE(f.stored(field, id), stored);
    QVERIFY(focusCell(*grid, 1, column));
    typeKeys(typed);
    cancel();
    const QRect cell = grid->visualRect(grid->model()->index(3, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(f.table().recNo(), 3);
    QCOMPARE(f.stored(field, id), stored);
}

void TestDbWidgets::gridFollowsTheRecordSetAndMovesIt()
{
    GridFixture f(Columns::AllFields);
    QVERIFY(showActive(&f.grid));
    QCOMPARE(f.grid.currentIndex().row(), 0);
    f.table().last();
    QCOMPARE(f.grid.currentIndex().row(), 4);
    f.grid.setFocus();
    pressKey(Qt::Key_Up);
    QCOMPARE(f.table().recNo(), 3);
    const QRect cell = f.grid.visualRect(f.grid.model()->index(1, 2));
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(f.table().recNo(), 1);
    QCOMPARE(f.grid.selectionModel()->selectedIndexes().size(), 1);
    QCOMPARE(f.grid.selectionModel()->selectedIndexes().first().row(), 1);
}

void TestDbWidgets::gridRefusedPostKeepsTheRow()
{
    GridFixture f;
    f.table().setBeforePost([&] {
        if (f.table().field(QStringLiteral("Beschreibung")).asString().isEmpty())
            throw platform::Abort();
    });
    QVERIFY(f.focusCell(1, 1));
    pressKey(Qt::Key_F2);
    QLineEdit *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    pressKey(Qt::Key_Delete);
    QCOMPARE(f.table().state(), State::Edit);
    pressKey(Qt::Key_Down);
    QCOMPARE(f.table().state(), State::Edit);
    QCOMPARE(f.table().recNo(), 1);
    QCOMPARE(f.grid.currentIndex().row(), 1);
    const QRect cell = f.grid.visualRect(f.grid.model()->index(3, 1));
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(f.table().recNo(), 1);
    QCOMPARE(f.grid.currentIndex().row(), 1);
    QCOMPARE(f.grid.selectionModel()->selectedIndexes().first().row(), 1);
}

void TestDbWidgets::gridTextThatDoesNotConvertIsReportedAndKept()
{
    GridFixture f;
    QVERIFY(f.focusCell(1, 2));
    typeKeys(QStringLiteral("1,2,3"));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    m_answers->setNextAnswer(MsgButton::Ok);
    pressKey(Qt::Key_Down);
    QCOMPARE(m_answers->shown().size(), 1);
    QVERIFY(m_answers->texts().first().contains(QStringLiteral("1,2,3")));
    // The row is not left, and the typed text waits in its editor to be corrected.
    QCOMPARE(f.table().recNo(), 1);
    QCOMPARE(f.grid.currentIndex().row(), 1);
    QCOMPARE(editor->text(), QStringLiteral("1,2,3"));
    // Letters never get into a number cell.
    editor->selectAll();
    typeKeys(QStringLiteral("x7"));
    QCOMPARE(editor->text(), QStringLiteral("7"));
    pressKey(Qt::Key_Down);
    QCOMPARE(f.table().recNo(), 2);
    QCOMPARE(f.stored(QStringLiteral("Preis"), f.idAt(1)).toDouble(), 7.0);
}

void TestDbWidgets::gridTextThatDoesNotConvertStopsAClickOnAnotherRow()
{
    GridFixture f;
    QVERIFY(f.focusCell(1, 2));
    typeKeys(QStringLiteral("-"));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    m_answers->setNextAnswer(MsgButton::Ok);
    const QRect cell = f.grid.visualRect(f.grid.model()->index(3, 1));
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(m_answers->shown().size(), 1);
    QCOMPARE(f.table().recNo(), 1);
    QCOMPARE(f.table().state(), State::Edit);
    QCOMPARE(f.grid.currentIndex().row(), 1);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), QStringLiteral("-"));
    // The navigator's post meets the same text and reports it, too; nothing is stored.
    m_answers->setNextAnswer(MsgButton::Ok);
    QTest::qWait(0);
    QVERIFY_THROWS_EXCEPTION(platform::Abort, updateRecord(&f.table()));
    QCOMPARE(m_answers->shown().size(), 2);
    QCOMPARE(f.stored(QStringLiteral("Preis"), f.idAt(1)).toDouble(), 21.0);
}

void TestDbWidgets::gridEnterEndsTheCellEditOnly()
{
    DbFixture f;
    StackedWindow window;
    auto *grid = window.add<DBGrid>();
    grid->setDataSource(&f.table());
    grid->setColumns(priceColumns());
    QVERIFY(focusCell(*grid, 0, 1));
    typeKeys(QStringLiteral("Neu"));
    pressKey(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(f.table().state(), State::Edit);
    QCOMPARE(f.table().field(QStringLiteral("Beschreibung")).asString(), QStringLiteral("Neu"));
}

// Tab keeps to the cells; Ctrl+Tab and Ctrl+Shift+Tab go on to the controls around the grid, and
// a cell being edited keeps its text in the record.
void TestDbWidgets::gridCtrlTabLeavesTheGrid_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus");
    const int ctrl = int(Qt::ControlModifier);
    const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Tab") << false << int(Qt::Key_Tab) << 0 << QStringLiteral("grid");
    QTest::newRow("Ctrl+Tab") << false << int(Qt::Key_Tab) << ctrl << QStringLiteral("after");
    QTest::newRow("Ctrl+Shift+Tab")
        << false << int(Qt::Key_Backtab) << ctrlShift << QStringLiteral("before");
    QTest::newRow("Ctrl+Tab while editing")
        << true << int(Qt::Key_Tab) << ctrl << QStringLiteral("after");
}

void TestDbWidgets::gridCtrlTabLeavesTheGrid()
{
    QFETCH(bool, editing);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    DbFixture f;
    StackedWindow window;
    window.add<QLineEdit>(QStringLiteral("before"));
    auto *grid = window.add<DBGrid>(QStringLiteral("grid"));
    window.add<QLineEdit>(QStringLiteral("after"));
    grid->setDataSource(&f.table());
    grid->setColumns(priceColumns());
    QVERIFY(focusCell(*grid, 0, 1));
    if (editing)
        typeKeys(QStringLiteral("Neu"));
    pressKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    if (editing)
        QCOMPARE(f.table().field(QStringLiteral("Beschreibung")).asString(), QStringLiteral("Neu"));
}

void TestDbWidgets::gridInADesignerForm()
{
    // The controls as promoted widgets of a .ui form, their fields set there.
    DbFixture f;
    QWidget form;
    Ui::PromotedForm ui;
    ui.setupUi(&form);
    setDataSource(&form, &f.table());
    QCOMPARE(ui.EdName->text(), QStringLiteral("Anzeige"));
    QCOMPARE(ui.EdName->maxLength(), 20);
    QCOMPARE(ui.Preis->text(), QStringLiteral("10,50"));
    QCOMPARE(ui.Laufzeit->currentText(), QStringLiteral("Anzeige"));
    QVERIFY(ui.Gruppenbox->count() == 3);
    QCOMPARE(ui.Gruppenbox->currentText(), QStringLiteral("Rot"));
    QCOMPARE(ui.Navigator->visibleButtons(), DBNavigator::MoveButtons);
    QCOMPARE(ui.Grid->model()->rowCount(), 5);
    QVERIFY(ui.Grid->isReadOnly());
    ui.Navigator->click(DBNavigator::Last);
    QCOMPARE(ui.EdName->text(), QStringLiteral("Eintrag"));
}

void TestDbWidgets::gridOpenEditorSurvivesChangesFromElsewhere()
{
    GridFixture f;
    QVERIFY(f.focusCell(4, 1));
    pressKey(Qt::Key_Insert);
    typeKeys(QStringLiteral("Neu"));
    // The window posts on its own (a save button) while the cell editor is open.
    f.table().post();
    QCOMPARE(f.storedCount(), 6);
    QCOMPARE(f.grid.model()->rowCount(), 6);
    QCOMPARE(f.grid.currentIndex().row(), f.table().recNo());
    QCOMPARE(f.grid.model()->index(f.table().recNo(), 1).data().toString(), QStringLiteral("Neu"));
    // Typing again edits the posted record, not a neighbour.
    typeKeys(QStringLiteral("X"));
    QCOMPARE(f.table().field(QStringLiteral("Beschreibung")).asString(), QStringLiteral("X"));
    f.table().cancel();
    typeKeys(QStringLiteral("Y"));
    f.table().close();
    QCOMPARE(f.grid.model()->rowCount(), 0);
    f.table().open();
    QCOMPARE(f.grid.model()->rowCount(), 6);
    QCOMPARE(f.grid.currentIndex().row(), 0);
    // Over a query nothing is editable.
    platform::db::Query query(&f.db(), QStringLiteral("SELECT Nr, Beschreibung FROM Preise"));
    query.open();
    f.grid.setDataSource(&query);
    f.grid.setColumns({});
    QCOMPARE(f.grid.model()->columnCount(), 2);
    QVERIFY(!f.grid.model()->flags(f.grid.model()->index(0, 1)).testFlag(Qt::ItemIsEditable));
    pressKey(Qt::Key_Insert);
    QCOMPARE(query.state(), State::Browse);
}

void TestDbWidgets::editShowsAndFollows()
{
    DbFixture f;
    DBEdit edit;
    QSignalSpy textChanged(&edit, &QLineEdit::textChanged);
    edit.setDataField(QStringLiteral("Beschreibung"));
    QCOMPARE(edit.text(), QString());
    edit.setDataSource(&f.table());
    QCOMPARE(edit.text(), QStringLiteral("Anzeige"));
    f.table().next();
    QCOMPARE(edit.text(), QStringLiteral("Banner"));
    f.table().edit();
    f.table().field(QStringLiteral("Beschreibung")).setAsString(QStringLiteral("Von Hand"));
    QCOMPARE(edit.text(), QStringLiteral("Von Hand"));
    f.table().cancel();
    QCOMPARE(edit.text(), QStringLiteral("Banner"));
    // textChanged means "another value is shown": once per change, not per signal of the set.
    const int changes = textChanged.size();
    f.table().refresh();
    QCOMPARE(textChanged.size(), changes);
    f.table().close();
    QCOMPARE(edit.text(), QString());
    QVERIFY(edit.QLineEdit::isReadOnly());
}

void TestDbWidgets::editTypingReachesTheFieldAtOnce()
{
    DbFixture f;
    int afterEdit = 0;
    f.table().setAfterEdit([&] { ++afterEdit; });
    DBEdit edit;
    edit.setDataSource(&f.table());
    edit.setDataField(QStringLiteral("Beschreibung"));
    QVERIFY(showActive(&edit));
    edit.setFocus();
    edit.end(false);
    typeKeys(QStringLiteral("XY"));
    QCOMPARE(afterEdit, 1);
    QCOMPARE(edit.text(), QStringLiteral("AnzeigeXY"));
    QCOMPARE(f.table().field(QStringLiteral("Beschreibung")).asString(),
             QStringLiteral("AnzeigeXY"));
    // A post from elsewhere, with the focus still in the field, stores what was typed.
    f.table().post();
    QCOMPARE(f.stored(QStringLiteral("Beschreibung"), f.idAt(0)), QStringLiteral("AnzeigeXY"));
    // And so does a move.
    typeKeys(QStringLiteral("Z"));
    f.table().next();
    QCOMPARE(f.stored(QStringLiteral("Beschreibung"), f.idAt(0)), QStringLiteral("AnzeigeXYZ"));
    QCOMPARE(edit.text(), QStringLiteral("Banner"));
}

void TestDbWidgets::editLengthAndCharacters_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("text cut to the field size") << "Beschreibung"
                                                << "abcdefghijklmnopqrstuvwxyz"
                                                << "abcdefghijklmnopqrst";
    QTest::newRow("whole number takes digits and sign") << "Menge"
                                                        << "-1a2.3"
                                                        << "-123";
    QTest::newRow("currency takes the decimal comma") << "Preis"
                                                      << "12,5x0"
                                                      << "12,50";
    QTest::newRow("float takes an exponent") << "Nr"
                                             << "1e3"
                                             << "1e3";
}

void TestDbWidgets::editLengthAndCharacters()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    DbFixture f;
    DBEdit edit;
    edit.setDataSource(&f.table());
    edit.setDataField(field);
    QVERIFY(showActive(&edit));
    edit.setFocus();
    edit.selectAll();
    typeKeys(typed);
    QCOMPARE(edit.text(), shown);
}

void TestDbWidgets::editReadOnlyWhenTheFieldCannotBeWritten()
{
    DbFixture f;
    DBEdit id;
    id.setDataSource(&f.table());
    id.setDataField(QStringLiteral("id"));
    QVERIFY(id.QLineEdit::isReadOnly());
    DBEdit text;
    text.setDataSource(&f.table());
    text.setDataField(QStringLiteral("Beschreibung"));
    QVERIFY(!text.QLineEdit::isReadOnly());
    text.setReadOnly(true);
    QVERIFY(text.QLineEdit::isReadOnly());
    platform::db::Query query(&f.db(), QStringLiteral("SELECT Beschreibung FROM Preise"));
    query.open();
    DBEdit fromQuery;
    fromQuery.setDataSource(&query);
    fromQuery.setDataField(QStringLiteral("Beschreibung"));
    QCOMPARE(fromQuery.text(), QStringLiteral("Anzeige"));
    QVERIFY(fromQuery.QLineEdit::isReadOnly());
    DBEdit unknown;
    unknown.setDataSource(&f.table());
    unknown.setDataField(QStringLiteral("Gibtsnicht"));
    QVERIFY(unknown.QLineEdit::isReadOnly());
    QCOMPARE(unknown.text(), QString());
}

void TestDbWidgets::editReportsATextThatDoesNotConvertOnLeaving()
{
    DbFixture f;
    StackedWindow window;
    auto *price = window.add<DBEdit>();
    auto *other = window.add<QLineEdit>();
    price->setDataSource(&f.table());
    price->setDataField(QStringLiteral("Preis"));
    QVERIFY(showActive(&window.window));
    price->setFocus();
    price->selectAll();
    typeKeys(QStringLiteral("1,2,3"));
    m_answers->setNextAnswer(MsgButton::Ok);
    other->setFocus();
    QCOMPARE(m_answers->shown().size(), 1);
    QVERIFY(m_answers->texts().first().contains(QStringLiteral("1,2,3")));
    QCOMPARE(QApplication::focusWidget(), price);
    QCOMPARE(price->text(), QStringLiteral("1,2,3"));
    // A post or move from elsewhere, even the window's own, gets the error instead of storing
    // the last good value.
    const QString before = f.stored(QStringLiteral("Preis"), f.idAt(0));
    QVERIFY_THROWS_EXCEPTION(platform::db::DatabaseError, updateRecord(&f.table()));
    QVERIFY_THROWS_EXCEPTION(platform::db::DatabaseError, f.table().post());
    QVERIFY_THROWS_EXCEPTION(platform::db::DatabaseError, f.table().next());
    QVERIFY(f.table().isPending());
    QCOMPARE(f.table().recNo(), 0);
    QCOMPARE(f.stored(QStringLiteral("Preis"), f.idAt(0)), before);
    price->selectAll();
    typeKeys(QStringLiteral("12,5"));
    pressKey(Qt::Key_Return);
    QCOMPARE(price->text(), QStringLiteral("12,50"));
    f.table().post();
    QCOMPARE(f.stored(QStringLiteral("Preis"), f.idAt(0)).toDouble(), 12.5);
}

void TestDbWidgets::editEscUndoesThisFieldsTyping()
{
    DbFixture f;
    DBEdit edit;
    edit.setDataSource(&f.table());
    edit.setDataField(QStringLiteral("Beschreibung"));
    QVERIFY(showActive(&edit));
    edit.setFocus();
    edit.end(false);
    typeKeys(QStringLiteral("123"));
    pressKey(Qt::Key_Escape);
    QCOMPARE(edit.text(), QStringLiteral("Anzeige"));
    QCOMPARE(f.table().field(QStringLiteral("Beschreibung")).asString(), QStringLiteral("Anzeige"));
    QVERIFY(!f.table().isModified());
}

void TestDbWidgets::textFollowsEditsAndMoves()
{
    DbFixture f;
    DBText text;
    text.setDataSource(&f.table());
    text.setDataField(QStringLiteral("Preis"));
    QCOMPARE(text.text(), QStringLiteral("10,50"));
    f.table().edit();
    f.table().field(QStringLiteral("Preis")).setAsString(QStringLiteral("3"));
    QCOMPARE(text.text(), QStringLiteral("3,00"));
    f.table().last();
    QCOMPARE(text.text(), QStringLiteral("52,50"));
    DBText group;
    group.setDataSource(&f.table());
    group.setDataField(QStringLiteral("GruppenName"));
    QCOMPARE(group.text(), QStringLiteral("Grün"));
    f.table().edit();
    f.table().field(QStringLiteral("Gruppe")).setAsInteger(99);
    QCOMPARE(group.text(), QString());
}

void TestDbWidgets::controlShowsARecordThatComesWithAResetOnce_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("refresh") << "refresh";
    QTest::newRow("delete") << "delete";
    QTest::newRow("new record stored") << "post";
    QTest::newRow("new record numbered, stored and edited in one step") << "step";
}

void TestDbWidgets::controlShowsARecordThatComesWithAResetOnce()
{
    QFETCH(QString, change);
    DbFixture f;
    RecordSet &t = f.table();
    QObject owner;
    auto *link = new FieldLink(&owner);
    link->setDataSource(&t);
    link->setFieldName(QStringLiteral("Beschreibung"));
    QStringList shown;
    link->onDataChange = [&] { shown.append(link->text()); };
    t.moveTo(1);
    if (change == u"post") {
        t.insert();
        t.field(QStringLiteral("Beschreibung")).setAsString(QStringLiteral("Neu"));
    }
    shown.clear();
    if (change == u"refresh") {
        t.refresh();
    } else if (change == u"delete") {
        t.deleteRecord();
    } else if (change == u"post") {
        t.post();
    } else {
        RecordSet::HeldSignals held(t);
        t.insert();
        t.field(QStringLiteral("Beschreibung")).setAsString(QStringLiteral("Neu"));
        t.post();
        t.edit();
        held.release();
    }
    // The rows and the current record change together: the control shows the record once,
    // and shows the record that is current now.
    QCOMPARE(shown, QStringList{t.field(QStringLiteral("Beschreibung")).asString()});
}

void TestDbWidgets::controlFollowsItsFieldWhenTheColumnsChange()
{
    DbFixture f;
    platform::db::Query q;
    q.setDatabase(&f.db());
    q.setSql(QStringLiteral("SELECT Nr, Beschreibung FROM Preise ORDER BY id"));
    q.open();
    DBText text;
    text.setDataSource(&q);
    text.setDataField(QStringLiteral("Beschreibung"));
    const QString first = text.text();
    QVERIFY(!first.isEmpty());
    // The same field at another place of the new result.
    q.setSql(QStringLiteral("SELECT Beschreibung, Nr FROM Preise ORDER BY id"));
    q.open();
    QCOMPARE(text.text(), first);
    q.setSql(QStringLiteral("SELECT id, Menge, Nr, Beschreibung FROM Preise ORDER BY id"));
    q.open();
    QCOMPARE(text.text(), first);
    // Gone from the result: nothing shown.
    q.setSql(QStringLiteral("SELECT Nr FROM Preise ORDER BY id"));
    q.open();
    QCOMPARE(text.text(), QString());
}

void TestDbWidgets::comboTakesFreeTextAndItems()
{
    DbFixture f;
    DBComboBox combo;
    combo.addItems({QStringLiteral("1 Monat"), QStringLiteral("2 Monate")});
    combo.setDataSource(&f.table());
    combo.setDataField(QStringLiteral("Beschreibung"));
    QCOMPARE(combo.currentText(), QStringLiteral("Anzeige"));
    QVERIFY(showActive(&combo));
    combo.setFocus();
    combo.lineEdit()->selectAll();
    typeKeys(QStringLiteral("Frei"));
    QCOMPARE(f.table().state(), State::Edit);
    QCOMPARE(f.table().field(QStringLiteral("Beschreibung")).asString(), QStringLiteral("Frei"));
    combo.lineEdit()->selectAll();
    typeKeys(QStringLiteral("2")); // completed from the items
    QCOMPARE(combo.currentText(), QStringLiteral("2 Monate"));
    QCOMPARE(f.table().field(QStringLiteral("Beschreibung")).asString(),
             QStringLiteral("2 Monate"));
    combo.showPopup(); // the first item, chosen from the list
    QTRY_VERIFY(combo.view()->isVisible());
    combo.view()->setCurrentIndex(combo.model()->index(0, 0));
    QTest::keyClick(combo.view(), Qt::Key_Return);
    QCOMPARE(f.table().field(QStringLiteral("Beschreibung")).asString(), QStringLiteral("1 Monat"));
    f.table().post();
    QCOMPARE(f.stored(QStringLiteral("Beschreibung"), f.idAt(0)), QStringLiteral("1 Monat"));
    f.table().next();
    QCOMPARE(combo.currentText(), QStringLiteral("Banner"));
}

void TestDbWidgets::comboAsDropDownListShowsOnlyItems()
{
    DbFixture f;
    DBComboBox combo;
    combo.setEditable(false);
    combo.addItems({QStringLiteral("Anzeige"), QStringLiteral("Banner")});
    combo.setDataSource(&f.table());
    combo.setDataField(QStringLiteral("Beschreibung"));
    QCOMPARE(combo.currentIndex(), 0);
    f.table().moveTo(2);
    QCOMPARE(combo.currentIndex(), -1); // "Chiffre" is not among the items
    QVERIFY(showActive(&combo));
    combo.setFocus();
    typeKeys(QStringLiteral("b")); // the initial letter chooses
    QCOMPARE(combo.currentText(), QStringLiteral("Banner"));
    QCOMPARE(f.table().field(QStringLiteral("Beschreibung")).asString(), QStringLiteral("Banner"));
    QCOMPARE(f.table().state(), State::Edit);
}

void TestDbWidgets::lookupShowsTheListFieldAndWritesTheKey()
{
    DbFixture f;
    DBLookupComboBox box;
    box.setListSource(&f.groups());
    box.setKeyField(QStringLiteral("id"));
    box.setListField(QStringLiteral("Gruppe"));
    box.setDropDownRows(12);
    box.setDataSource(&f.table());
    box.setDataField(QStringLiteral("Gruppe"));
    QCOMPARE(box.count(), 3);
    QCOMPARE(box.maxVisibleItems(), 12);
    QCOMPARE(box.currentText(), QStringLiteral("Rot"));
    f.table().next();
    QCOMPARE(box.currentText(), QStringLiteral("Grün"));
    QVERIFY(showActive(&box));
    box.setFocus();
    typeKeys(QStringLiteral("b"));
    QCOMPARE(box.currentText(), QStringLiteral("Blau"));
    QCOMPARE(f.table().field(QStringLiteral("Gruppe")).asInteger(), 3);
    f.table().post();
    QCOMPARE(f.stored(QStringLiteral("Gruppe"), f.idAt(1)), QStringLiteral("3"));
    // A key that is not in the list shows nothing; a new list row appears.
    f.table().edit();
    f.table().field(QStringLiteral("Gruppe")).setAsInteger(4);
    QCOMPARE(box.currentIndex(), -1);
    f.groups().append();
    f.groups().field(QStringLiteral("Gruppe")).setAsString(QStringLiteral("Gelb"));
    f.groups().post();
    QCOMPARE(box.count(), 4);
    QCOMPARE(box.currentText(), QStringLiteral("Gelb"));
}

void TestDbWidgets::lookupOnALookupFieldWritesItsKeyField()
{
    DbFixture f;
    DBLookupComboBox box;
    box.setDataSource(&f.table());
    box.setDataField(QStringLiteral("GruppenName"));
    QCOMPARE(box.count(), 3);
    QCOMPARE(box.currentText(), QStringLiteral("Rot"));
    QVERIFY(showActive(&box));
    box.setFocus();
    pressKey(Qt::Key_Down);
    QCOMPARE(box.currentText(), QStringLiteral("Grün"));
    QCOMPARE(f.table().field(QStringLiteral("Gruppe")).asInteger(), 2);
    QCOMPARE(f.table().field(QStringLiteral("GruppenName")).asString(), QStringLiteral("Grün"));
}

void TestDbWidgets::unchangedValueLeavesTheControlAlone_data()
{
    QTest::addColumn<QString>("control"); // edit, combo, list (not editable), lookup
    QTest::addColumn<QString>("column");  // what the rows hold, written past the table
    QTest::addColumn<QVariant>("same");   // the first and the second record
    QTest::addColumn<QVariant>("other");  // the third record
    QTest::addColumn<QString>("shown");   // what the control shows of `same`
    QTest::newRow("edit") << "edit"
                          << "Beschreibung" << QVariant(QStringLiteral("Gleich"))
                          << QVariant(QStringLiteral("Anders")) << "Gleich";
    QTest::newRow("combo: an item") << "combo"
                                    << "Beschreibung" << QVariant(QStringLiteral("2 Monate"))
                                    << QVariant(QStringLiteral("1 Monat")) << "2 Monate";
    QTest::newRow("combo: free text") << "combo"
                                      << "Beschreibung" << QVariant(QStringLiteral("Frei"))
                                      << QVariant(QStringLiteral("3 Monate")) << "Frei";
    QTest::newRow("combo: empty") << "combo"
                                  << "Beschreibung" << QVariant()
                                  << QVariant(QStringLiteral("Frei")) << "";
    QTest::newRow("list: not among the items") << "list"
                                               << "Beschreibung" << QVariant(QStringLiteral("Frei"))
                                               << QVariant(QStringLiteral("2 Monate")) << "";
    QTest::newRow("lookup: a key")
        << "lookup"
        << "Gruppe" << QVariant(2) << QVariant(3) << QStringLiteral("Grün");
    QTest::newRow("lookup: a key not in the list") << "lookup"
                                                   << "Gruppe" << QVariant(99) << QVariant(1) << "";
}

void TestDbWidgets::unchangedValueLeavesTheControlAlone()
{
    QFETCH(QString, control);
    QFETCH(QString, column);
    QFETCH(QVariant, same);
    QFETCH(QVariant, other);
    QFETCH(QString, shown);
    DbFixture f;
    // The column name comes from the test's own table.
    const QString update = QStringLiteral("UPDATE Preise SET %1 = ? WHERE id = ?").arg(column);
    f.db().run(update, {same, f.idAt(0)});
    f.db().run(update, {same, f.idAt(1)});
    f.db().run(update, {other, f.idAt(2)});
    f.table().refresh();
    f.table().first();

    StackedWindow w;
    // The focus stays elsewhere, as it stays in the search box of a window while it moves.
    QLineEdit *elsewhere = w.add<QLineEdit>();
    QWidget *box = nullptr;
    QLineEdit *line = nullptr;
    const QStringList items{QStringLiteral("1 Monat"), QStringLiteral("2 Monate"),
                            QStringLiteral("3 Monate")};
    if (control == u"edit") {
        auto *edit = w.add<DBEdit>();
        edit->setDataSource(&f.table());
        edit->setDataField(column);
        box = line = edit;
    } else if (control == u"combo" || control == u"list") {
        auto *combo = w.add<DBComboBox>();
        combo->setEditable(control == u"combo");
        addItemsOneByOne(combo, items);
        combo->setDataSource(&f.table());
        combo->setDataField(column);
        box = combo;
        line = combo->lineEdit();
    } else {
        auto *lookup = w.add<DBLookupComboBox>();
        lookup->setDataSource(&f.table());
        lookup->setDataField(QStringLiteral("GruppenName"));
        box = lookup;
    }
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    elsewhere->setFocus();
    QCoreApplication::processEvents();
    const auto shownText = [&] {
        return line ? line->text() : qobject_cast<QComboBox *>(box)->currentText();
    };
    QCOMPARE(shownText(), shown);
    if (line)
        line->setCursorPosition(qMin(2, line->text().size()));
    const int cursor = line ? line->cursorPosition() : 0;
    QCoreApplication::processEvents();
    auto *list = qobject_cast<QComboBox *>(box);
    std::unique_ptr<QSignalSpy> indexChanged;
    if (list)
        indexChanged = std::make_unique<QSignalSpy>(list, &QComboBox::currentIndexChanged);

    testsupport::PaintCounter paints(box);
    f.table().next();
    QCoreApplication::processEvents();
    QCOMPARE(paints.count(), 0);
    QCOMPARE(shownText(), shown);
    if (line)
        QCOMPARE(line->cursorPosition(), cursor);
    if (indexChanged)
        QCOMPARE(indexChanged->size(), 0);

    // Another value is shown, and painted.
    f.table().next();
    QCoreApplication::processEvents();
    QVERIFY(paints.count() > 0);
    QVERIFY(shownText() != shown);
}

void TestDbWidgets::typingInTheMiddleStaysInTheMiddle_data()
{
    QTest::addColumn<bool>("combo");
    QTest::newRow("edit") << false;
    QTest::newRow("combo") << true;
}

void TestDbWidgets::typingInTheMiddleStaysInTheMiddle()
{
    QFETCH(bool, combo);
    DbFixture f;
    StackedWindow w;
    QLineEdit *line = nullptr;
    if (combo) {
        auto *box = w.add<DBComboBox>();
        box->setDataSource(&f.table());
        box->setDataField(QStringLiteral("Beschreibung"));
        line = box->lineEdit();
    } else {
        auto *edit = w.add<DBEdit>();
        edit->setDataSource(&f.table());
        edit->setDataField(QStringLiteral("Beschreibung"));
        line = edit;
    }
    QVERIFY(showActive(&w.window));
    line->setFocus();
    line->setCursorPosition(2);
    // The first key puts the record into edit; the second goes where the first went.
    typeKeys(QStringLiteral("xy"));
    QCOMPARE(f.table().state(), State::Edit);
    QCOMPARE(line->text(), QStringLiteral("Anxyzeige"));
    QCOMPARE(line->cursorPosition(), 4);
    QCOMPARE(f.table().field(QStringLiteral("Beschreibung")).asString(),
             QStringLiteral("Anxyzeige"));
}

void TestDbWidgets::navigatorEnablesByPositionAndState()
{
    DbFixture f;
    DBNavigator nav;
    auto enabled = [&] {
        QString s;
        for (auto b : {DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last,
                       DBNavigator::Post, DBNavigator::Cancel})
            s += nav.button(b)->isEnabled() ? u'1' : u'0';
        return s;
    };
    QCOMPARE(enabled(), QStringLiteral("000000"));
    nav.setDataSource(&f.table());
    QCOMPARE(enabled(), QStringLiteral("001100"));
    f.table().moveTo(2);
    QCOMPARE(enabled(), QStringLiteral("111100"));
    f.table().last();
    QCOMPARE(enabled(), QStringLiteral("110000"));
    f.table().edit();
    QCOMPARE(enabled(), QStringLiteral("110011"));
    f.table().cancel();
    f.table().append();
    QCOMPARE(enabled(), QStringLiteral("111111"));
    f.table().cancel();
    f.table().close();
    QCOMPARE(enabled(), QStringLiteral("000000"));
}

void TestDbWidgets::navigatorMovesPostsAndCancels()
{
    DbFixture f;
    DBNavigator nav;
    nav.setDataSource(&f.table());
    QVERIFY(showActive(&nav));
    QSignalSpy clicked(&nav, &DBNavigator::clicked);
    QTest::mouseClick(nav.button(DBNavigator::Last), Qt::LeftButton);
    QCOMPARE(f.table().recNo(), 4);
    QTest::mouseClick(nav.button(DBNavigator::Prior), Qt::LeftButton);
    QCOMPARE(f.table().recNo(), 3);
    QTest::mouseClick(nav.button(DBNavigator::First), Qt::LeftButton);
    QCOMPARE(f.table().recNo(), 0);
    QTest::mouseClick(nav.button(DBNavigator::Next), Qt::LeftButton);
    QCOMPARE(f.table().recNo(), 1);
    QCOMPARE(clicked.size(), 4);
    f.table().edit();
    f.table().field(QStringLiteral("Beschreibung")).setAsString(QStringLiteral("Weg damit"));
    QTest::mouseClick(nav.button(DBNavigator::Cancel), Qt::LeftButton);
    QCOMPARE(f.table().state(), State::Browse);
    QCOMPARE(f.stored(QStringLiteral("Beschreibung"), f.idAt(1)), QStringLiteral("Banner"));
    f.table().edit();
    f.table().field(QStringLiteral("Beschreibung")).setAsString(QStringLiteral("Bleibt"));
    QTest::mouseClick(nav.button(DBNavigator::Post), Qt::LeftButton);
    QCOMPARE(f.table().state(), State::Browse);
    QCOMPARE(f.stored(QStringLiteral("Beschreibung"), f.idAt(1)), QStringLiteral("Bleibt"));
}

void TestDbWidgets::navigatorHintsAndVisibleButtons()
{
    DBNavigator nav;
    const QStringList hints{
        QStringLiteral("Erster Datensatz"),   QStringLiteral("Vorheriger Datensatz"),
        QStringLiteral("Nächster Datensatz"), QStringLiteral("Letzter Datensatz"),
        QStringLiteral("Übernehmen"),         QStringLiteral("Bearbeiten abbrechen")};
    const QList<DBNavigator::Button> buttons{DBNavigator::First, DBNavigator::Prior,
                                             DBNavigator::Next,  DBNavigator::Last,
                                             DBNavigator::Post,  DBNavigator::Cancel};
    for (int i = 0; i < buttons.size(); ++i) {
        QCOMPARE(nav.button(buttons[i])->toolTip(), hints[i]);
        QVERIFY(nav.button(buttons[i])->autoRaise());
        QCOMPARE(nav.button(buttons[i])->focusPolicy(), Qt::NoFocus);
        QVERIFY(!nav.button(buttons[i])->icon().isNull());
    }
    nav.setVisibleButtons(DBNavigator::MoveButtons);
    nav.setGeometry(0, 0, 80, 26);
    nav.show();
    QVERIFY(QTest::qWaitForWindowExposed(&nav));
    QVERIFY(!nav.button(DBNavigator::Post)->isVisible());
    QVERIFY(!nav.button(DBNavigator::Cancel)->isVisible());
    for (int i = 0; i < 4; ++i)
        QCOMPARE(nav.button(buttons[i])->width(), 20);
    nav.setShowHints(false);
    QCOMPARE(nav.button(DBNavigator::First)->toolTip(), QString());
}

void TestDbWidgets::navigatorPostHandsOverTheFocusedEdit()
{
    DbFixture f;
    StackedWindow window;
    auto *nav = window.add<DBNavigator>();
    auto *price = window.add<DBEdit>();
    nav->setDataSource(&f.table());
    price->setDataSource(&f.table());
    price->setDataField(QStringLiteral("Preis"));
    QVERIFY(showActive(&window.window));
    price->setFocus();
    price->selectAll();
    typeKeys(QStringLiteral("-"));
    QVERIFY(nav->button(DBNavigator::Post)->isEnabled());
    // "-" alone is no number: the post must report it, not store the old value silently.
    m_answers->setNextAnswer(MsgButton::Ok);
    QTest::mouseClick(nav->button(DBNavigator::Post), Qt::LeftButton);
    QCOMPARE(m_answers->shown().size(), 1);
    QCOMPARE(f.table().state(), State::Edit);
    QCOMPARE(QApplication::focusWidget(), price);
    typeKeys(QStringLiteral("4"));
    QTest::mouseClick(nav->button(DBNavigator::Next), Qt::LeftButton);
    QCOMPARE(f.table().recNo(), 1);
    QCOMPARE(f.stored(QStringLiteral("Preis"), f.idAt(0)).toDouble(), -4.0);
}

void TestDbWidgets::navigatorRefusedPostStaysPending()
{
    DbFixture f;
    f.table().setBeforePost([] {
        platform::MessageDlg(QStringLiteral("Sie haben keinen Namen eingegeben!"),
                             platform::MsgKind::Error, MsgButton::Ok);
        throw platform::Abort();
    });
    DBNavigator nav;
    nav.setDataSource(&f.table());
    f.table().edit();
    f.table().field(QStringLiteral("Beschreibung")).setAsString(QString());
    m_answers->setNextAnswer(MsgButton::Ok);
    nav.click(DBNavigator::Next);
    QCOMPARE(m_answers->texts(), QStringList{QStringLiteral("Sie haben keinen Namen eingegeben!")});
    QCOMPARE(f.table().state(), State::Edit);
    QCOMPARE(f.table().recNo(), 0);
    QVERIFY(nav.button(DBNavigator::Post)->isEnabled());
}

void TestDbWidgets::setDataSourceBindsAFormsControls()
{
    DbFixture f;
    QWidget form;
    auto *edit = new DBEdit(&form);
    edit->setDataField(QStringLiteral("Beschreibung"));
    auto *text = new DBText(&form);
    text->setDataField(QStringLiteral("Nr"));
    auto *grid = new DBGrid(&form);
    auto *nav = new DBNavigator(&form);
    auto *groups = new DBLookupComboBox(&form);
    groups->setDataSource(&f.groups()); // already bound: stays
    setDataSource(&form, &f.table());
    QCOMPARE(edit->dataSource(), &f.table());
    QCOMPARE(edit->text(), QStringLiteral("Anzeige"));
    QCOMPARE(text->text(), QStringLiteral("1"));
    QCOMPARE(grid->model()->rowCount(), 5);
    QCOMPARE(nav->dataSource(), &f.table());
    QCOMPARE(groups->dataSource(), &f.groups());
}

QTEST_MAIN(TestDbWidgets)
#include "tst_dbwidgets.moc"
