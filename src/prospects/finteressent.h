#pragma once

#include "app/documentwindow.h"

#include <QPointer>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QTabBar;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace Ui {
class TabSheet4;
}
namespace app {
class Tfmain;
}
namespace data {
class DataSource;
class TData;
class TDataF;
} // namespace data
namespace platform::db {
class Query;
class Table;
} // namespace platform::db
namespace dispatch {
class DispatchMarkers;
class DispatchRun;
} // namespace dispatch
namespace platform::dbwidgets {
class DBComboBox;
class DBEdit;
class DBGrid;
class DBLookupComboBox;
class DBNavigator;
class DBText;
} // namespace platform::dbwidgets

namespace prospects {

class EntryChain;
class NewOffer;
class RecordRules;

// Represents the window "Interessenten": one prospect at a time on the page "Angebot", all of
// them in the grid of "Übersicht", with navigation, a search box that follows the sort order,
// the sort menu and the alphabet tabs. The purpose of this class is to own the prospect table
// and wire the controls to it and to its record rules; the rules themselves live beside it.
// Controls are public under their form names (or found by objectName) for the actions that
// later attach to them.
class TFInteressent : public app::DocumentWindow
{
    Q_OBJECT

public:
    // Creates the tables on the databases of the two modules and runs the start-up steps; a
    // failing step is shown in the general error box and the window opens all the same.
    TFInteressent(data::TData &data, data::TDataF &dataF, QWidget *parent = nullptr);
    ~TFInteressent() override;

    // The window as start-up makes it: inside the main window, maximised, on its last record.
    static TFInteressent *open(app::Tfmain &fmain, data::TData &data, data::TDataF &dataF);

    QList<QMenu *> mergedMenus() const override;
    bool closeQuery() override;

    // Data components.
    platform::db::Table *Adresse = nullptr;
    data::DataSource *Adresse1 = nullptr;
    platform::db::Query *SQLVermittler = nullptr;
    platform::db::Table *Rubrik = nullptr;
    platform::db::Query *Gruppen = nullptr;
    platform::db::Query *insquery = nullptr;
    RecordRules *rules = nullptr;
    NewOffer *newOffer = nullptr;
    dispatch::DispatchMarkers *markers = nullptr;
    dispatch::DispatchRun *dispatchRun = nullptr;

    // Header panel.
    QToolButton *Sortbutton = nullptr;
    QMenu *Sortmenu1 = nullptr;
    QAction *Nachname1 = nullptr;
    QAction *kdnr = nullptr;
    platform::dbwidgets::DBNavigator *DBNavigator2 = nullptr;
    QLabel *lsuche = nullptr;
    QLineEdit *suchename = nullptr;

    // Alphabet tabs and pages.
    QTabBar *Control = nullptr;
    QTabWidget *control1 = nullptr;
    QWidget *TabSheet4 = nullptr;
    QWidget *TabSheet2 = nullptr;
    platform::dbwidgets::DBGrid *DBGrid1 = nullptr;

    // Page "Angebot".
    QToolBar *ToolBar2 = nullptr;
    QToolButton *ToolButton6 = nullptr;
    QToolButton *save = nullptr;
    QToolButton *ToolButton9 = nullptr;
    QToolButton *ToolButton7 = nullptr;
    QToolButton *ToolButton10 = nullptr;
    platform::dbwidgets::DBEdit *EdName = nullptr;
    platform::dbwidgets::DBEdit *EdAnrede = nullptr;
    QComboBox *Anrede2 = nullptr;
    platform::dbwidgets::DBEdit *EdFax = nullptr;
    platform::dbwidgets::DBEdit *EdMail = nullptr;
    platform::dbwidgets::DBComboBox *typbox = nullptr;
    QLabel *typhelp = nullptr;
    QLineEdit *PListe = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    platform::dbwidgets::DBLookupComboBox *Gruppenbox = nullptr;
    platform::dbwidgets::DBLookupComboBox *rubrikbox = nullptr;
    platform::dbwidgets::DBLookupComboBox *vermittlerbox = nullptr;
    platform::dbwidgets::DBComboBox *laufzeitbox = nullptr;
    platform::dbwidgets::DBComboBox *Laufzeit2box = nullptr;
    platform::dbwidgets::DBEdit *edpreis = nullptr;
    platform::dbwidgets::DBEdit *edpreis2 = nullptr;
    platform::dbwidgets::DBEdit *edfolge = nullptr;
    platform::dbwidgets::DBEdit *edgroesse = nullptr;
    platform::dbwidgets::DBText *DBText3 = nullptr;
    QLabel *VArt = nullptr;
    platform::dbwidgets::DBEdit *sid = nullptr;
    QToolButton *r0 = nullptr;
    QToolButton *r1 = nullptr;
    QToolButton *r2 = nullptr;
    QToolButton *r3 = nullptr;

    // Menu "&Kalvor".
    QMenu *Kalvor1 = nullptr;
    QAction *Word1 = nullptr;
    QAction *AlleMarkerlschen1 = nullptr;

    // Handlers.
    void FormCreate();
    void FormShow();
    void suchenameChange(const QString &text);
    void Nachname1Click();
    void kdnrClick();
    void SortbuttonClick();
    void ControlChange(int index);
    void control1Change();
    void DBGrid1DblClick();
    void sidChange();
    void SpeedButton10Click();
    void Kalvor1Click();
    // After a dispatch run cleared markers: the rows and the marker label read again.
    void dispatchCleared();
    void AlleVersandmarkerlschen1Click();
    void Anrede2Change(int index);
    void PListeChange(const QString &text);
    void PListeExit();
    void SpeedButton1Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createData(data::TData &data, data::TDataF &dataF);
    QFrame *createHeader();
    QWidget *createPages();
    void createOfferToolBar();
    void createMenu();
    void wireRules();
    void wireActions(data::TDataF &dataF);
    // The window's keys beyond the Enter chain and the buttons' own accelerators.
    void wireKeys();
    // Ctrl+Tab and Ctrl+PgDn (step 1), Ctrl+Shift+Tab and Ctrl+PgUp (step -1).
    void switchPage(int step);
    // The focus into the page on show: the grid, or the field of "Angebot" used last.
    void focusPage();
    // F6 (forward) and Shift+F6: the page, the search field, the alphabet tabs.
    void cycleArea(bool forward);
    // Enter and Esc in the overview grid show the record on "Angebot"; true when taken.
    bool overviewKey(QKeyEvent *key);
    void followOverviewPage();
    // Sets the order and goes to the first record; the sort item and label change only when
    // the order did (a refused post keeps both as they were).
    void setOrder(QAction *item, const QString &field, const QString &label);

    std::unique_ptr<Ui::TabSheet4> m_ui;
    EntryChain *m_entryChain = nullptr;
    QAction *m_order = nullptr; // the sort item in effect
    bool m_showingDetail = false;
    int m_letter = 0;                           // the alphabet tab of the last jump
    bool m_priceNumberChosen = false;           // PListe typed or picked since the focus came
    QPointer<QWidget> m_lastField;              // the field of "Angebot" that had the focus last
    platform::db::Table *m_anzpreise = nullptr; // the price list of the data module
};

} // namespace prospects
