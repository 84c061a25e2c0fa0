// The prospect window's cases, on the window itself: TFInteressent under the offscreen platform,
// on an office folder whose kalvor.ini points at the bench database.

#include "app/login.h"
#include "app/passworddlg.h"
#include "app/passwordhash.h"
#include "app/stafftable.h"
#include "bare.h"
#include "data/daten.h"
#include "data/faxdata.h"
#include "data/schema.h"
#include "dispatch/dispatchrun.h"
#include "harness.h"
#include "kalvor/startup.h"
#include "platform/core/programfolder.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/dbwidgets/dbedit.h"
#include "platform/dbwidgets/dbgrid.h"
#include "platform/dialogs/messagedlg.h"
#include "platform/shell/documentopener.h"
#include "prospects/finteressent.h"
#include "prospects/recordrules.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace platform::db;

namespace bench {

namespace {

// The messages the window and the dispatch run show, answered at once and kept for the checks.
struct Answers
{
    QList<platform::ShownMessage> shown;
    // When each message showed, on the clock given (where the time of a run goes).
    const QElapsedTimer *clock = nullptr;
    QVector<double> at;
    Answers()
    {
        platform::setMessagePresenter([this](const platform::ShownMessage &m) {
            shown.append(m);
            if (clock)
                at.append(ms(*clock));
            return m.buttons.testFlag(platform::MsgButton::Yes) ? platform::MsgButton::Yes
                                                                : platform::MsgButton::Ok;
        });
    }
    ~Answers() { platform::setMessagePresenter({}); }
    // A message where none belongs: the case did not do what it measures.
    void requireNone(const QString &when)
    {
        if (!shown.isEmpty())
            fail(QStringLiteral("%1: Meldung „%2“").arg(when, shown.first().text));
    }
};

// The office folder: kalvor.ini with the prospect database (the bench's) and a price-list
// database of its own (rubrics, staff and prices, empty), the type list, the dispatch document.
class BenchOffice
{
public:
    explicit BenchOffice(const QString &angebot)
    {
        if (!m_dir.isValid())
            fail(QStringLiteral("Kein temporärer Ordner für das Büro."));
        const QString velmaro = m_dir.filePath(QStringLiteral("velmaro.db"));
        {
            Database db(data::velmaroAlias());
            db.setDatabaseName(velmaro);
            db.setCreateIfMissing(true);
            data::schema::createTables(db, data::schema::tablesOf(data::OfficeDatabase::Velmaro));
        }
        write(QStringLiteral("kalvor.ini"),
              "[db]\r\nPath=" + velmaro.toUtf8() + "\r\nABPath=" + angebot.toUtf8() +
                  "\r\nmin=10000\r\n[Word]\r\nAZ-Fax=vorlagen/fax.odt\r\n");
        write(QStringLiteral("txt/typen.txt"), "AZ\r\nSO\r\nANZ\r\n");
        // A document that is not there would be reported instead of opened.
        write(QStringLiteral("vorlagen/fax.odt"), "Brief");
        platform::setProgramFolder(m_dir.path());
        platform::setDocumentOpener([this](const QString &) {
            ++opened;
            return true;
        });
    }
    ~BenchOffice()
    {
        platform::setDocumentOpener({});
        platform::setProgramFolder({});
    }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    int opened = 0;

private:
    void write(const QString &relative, const QByteArray &bytes)
    {
        const QString file = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            fail(QStringLiteral("%1 lässt sich nicht schreiben.").arg(file));
    }
    QTemporaryDir m_dir;
};

class ProspectView
{
public:
    virtual ~ProspectView() = default;
    // Open the window until its last record shows (start-up and show).
    virtual void open() = 0;
    // Closes the window (not timed).
    virtual void close() = 0;
    // A click on an alphabet tab: name order, first record, nearest search for the letter.
    virtual void tab(const QString &letter) = 0;
    // The search box's text after one more typed letter.
    virtual void type(const QString &text) = 0;
    // A new record: number rule, defaults, immediate post, back to edit with its type pending.
    virtual void newRecord() = 0;
    // Drops a pending change (between the new-record repeats; not timed).
    virtual void settle() = 0;
    virtual qint64 currentId() = 0;
};

// The window as start-up makes it, driven through its controls; the data modules are made once
// before, as the program makes them before any window.
class WindowView : public ProspectView
{
public:
    WindowView(data::TData &data, data::TDataF &dataF, int numberBound)
        : m_data(data), m_dataF(dataF), m_bound(numberBound)
    {
    }
    void open() override
    {
        m_window = std::make_unique<prospects::TFInteressent>(m_data, m_dataF);
        m_window->FormShow();
        m_window->resize(1000, 700);
        m_window->show();
        QCoreApplication::processEvents();
        // The record shown is the name field's text.
        (void)m_window->EdName->text();
    }
    void close() override
    {
        if (!m_window)
            return;
        m_window->rules->cancel();
        m_window.reset();
        QCoreApplication::processEvents();
    }
    void tab(const QString &letter) override
    {
        QTabBar *tabs = m_window->Control;
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == letter) {
                tabs->setCurrentIndex(i);
                QCoreApplication::processEvents();
                return;
            }
        }
        fail(QStringLiteral("Der Reiter %1 fehlt.").arg(letter));
    }
    void type(const QString &text) override
    {
        QLineEdit *box = m_window->suchename;
        if (text.size() == 1) {
            // A new word: the box is emptied first, as a user selects the old text.
            const QSignalBlocker quiet(box);
            box->clear();
        }
        focusSearchBox();
        // The letter as the keyboard hands it to the platform: a key press on the window
        // through the window system interface (shortcuts, input method, the focus widget),
        // then the event loop until it is idle (painting). The release comes after the clock.
        const QString letter = text.right(1);
        const int key = letter.toUpper().at(0).unicode();
        QWindow *window = m_window->windowHandle();
        QElapsedTimer part;
        part.start();
        qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, letter);
        keyTimes.append(ms(part));
        part.start();
        QCoreApplication::processEvents();
        paintTimes.append(ms(part));
        part.start();
        qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, letter);
        QCoreApplication::processEvents();
        releaseTimes.append(ms(part));
        if (box->text() != text)
            fail(QStringLiteral("Das Suchfeld zeigt „%1“ statt „%2“.").arg(box->text(), text));
    }
    // The search box has the keyboard focus in the active window (not timed).
    void focusSearchBox()
    {
        QLineEdit *box = m_window->suchename;
        if (QApplication::focusWidget() == box && QGuiApplication::focusWindow() &&
            m_window->windowHandle() == QGuiApplication::focusWindow())
            return;
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get(), 2000))
            fail(QStringLiteral("Das Fenster wird nicht aktiv."));
        box->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        if (QApplication::focusWidget() != box)
            fail(QStringLiteral("Das Suchfeld bekommt den Fokus nicht."));
    }
    void newRecord() override
    {
        m_window->rules->setNumberRule(QStringLiteral("< %1").arg(m_bound), 10000);
        m_window->rules->setUserCode(QStringLiteral("BEN"));
        QElapsedTimer part;
        part.start();
        m_window->rules->insertNew();
        insertTimes.append(ms(part));
        part.start();
        QCoreApplication::processEvents();
        insertPaintTimes.append(ms(part));
    }
    void settle() override { m_window->rules->cancel(); }
    qint64 currentId() override
    {
        return m_window->Adresse->field(QStringLiteral("id")).asInteger();
    }
    qint64 currentNumber() { return m_window->Adresse->field(QStringLiteral("KDNr")).asInteger(); }
    prospects::TFInteressent &window() { return *m_window; }
    // Where a typed letter's time goes: the key events (search, record read, the fields shown)
    // and the events after them (painting).
    QVector<double> keyTimes, paintTimes, releaseTimes;
    // The same for a new record: the rules' insert (with the fields shown), then painting.
    QVector<double> insertTimes, insertPaintTimes;

private:
    data::TData &m_data;
    data::TDataF &m_dataF;
    int m_bound;
    std::unique_ptr<prospects::TFInteressent> m_window;
};

// The staff table with the bench's user, its password hashed by the parent process (so that
// the hash's working memory shows here only once, in the login), then the real login.
void login(BenchOffice &office)
{
    const QByteArray hash = qgetenv(kStaffHashVariable);
    if (!app::isPasswordHash(hash))
        fail(QStringLiteral("Kein Passwort-Hash für die Anmeldung (%1).")
                 .arg(QString::fromLatin1(kStaffHashVariable)));
    QDir().mkpath(office.path(QStringLiteral("system")));
    app::StaffTable::create(office.path(QStringLiteral("system/ma.dbf")),
                            {app::StaffRow{QStringLiteral("Bench"), QStringLiteral("Benutzer"),
                                           QStringLiteral("BEN"), hash}});
    int shown = 0;
    app::setPasswordDialogRunner([&](app::TPasswordDlg &d) {
        ++shown;
        d.show();
        d.benutzer->setText(QStringLiteral("BEN"));
        d.Password->setText(kStaffPassword);
        QTest::mouseClick(d.OKBtn, Qt::LeftButton);
        return d.result();
    });
    app::CurrentUser user;
    try {
        user = app::runLogin({});
    } catch (...) {
        app::setPasswordDialogRunner({});
        throw;
    }
    app::setPasswordDialogRunner({});
    if (shown != 1 || user.shortCode != u"BEN")
        fail(QStringLiteral("Die Anmeldung ergab „%1“ nach %2 Dialogen.")
                 .arg(user.shortCode)
                 .arg(shown));
}

void measureWindow(WindowView &view, const Typings &typings, const std::function<void()> &addFresh,
                   const std::function<qint64()> &lastId,
                   const std::function<qint64(qint64)> &rowsWithNumber)
{
    QElapsedTimer timer;
    QVector<double> times;
    // The first window of the process: its table read for the first time.
    {
        addFresh();
        const qint64 expected = lastId();
        timer.start();
        view.open();
        say("window_open_first", ms(timer));
        if (view.currentId() != expected)
            fail(QStringLiteral("Das Fenster zeigt den Datensatz %1 statt des letzten (%2).")
                     .arg(view.currentId())
                     .arg(expected));
    }
    for (int r = 0; r < kRepeats; ++r) {
        view.close();
        addFresh();
        const qint64 expected = lastId();
        timer.start();
        view.open();
        times.append(ms(timer));
        if (view.currentId() != expected)
            fail(QStringLiteral("Das Fenster zeigt den Datensatz %1 statt des letzten (%2).")
                     .arg(view.currentId())
                     .arg(expected));
    }
    say("window_open", median(times));

    times.clear();
    qint64 shown = -1;
    for (int r = 0; r < kRepeats; ++r) {
        view.close();
        addFresh();
        view.open();
        shown = view.currentId();
        timer.start();
        view.tab(typings.tabLetters[r]);
        times.append(ms(timer));
        if (view.currentId() == shown)
            fail(QStringLiteral("Der Reiter %1 blieb auf dem gezeigten Datensatz.")
                     .arg(typings.tabLetters[r]));
    }
    say("tab_switch", median(times));

    // Typed after the last tab, in name order, on records this table has not read. A letter's
    // time is its key press and the events after it (painting); emptying the box for a new word,
    // giving it the focus and the key release lie outside it.
    timeTypings(
        "typed", typings.typed, [&](const QString &text) { view.type(text); },
        [&] { return view.currentId(); },
        [&] { return view.keyTimes.last() + view.paintTimes.last(); });

    times.clear();
    qint64 previous = -1;
    for (int i = 0; i < kInserts; ++i) {
        const qint64 before = view.currentId();
        timer.start();
        view.newRecord();
        times.append(ms(timer));
        if (view.currentId() == before)
            fail(QStringLiteral("Der neue Datensatz wurde nicht angelegt."));
        const qint64 number = view.currentNumber();
        requireNewNumber(number, previous, rowsWithNumber(number));
        previous = number;
        view.settle();
    }
    sayTimes("new_record", times);
}

} // namespace

int measureWindowChild(bool pg, int rows, const QString &target)
{
    // The application set up as the program sets it up: locale, fonts, style.
    prepareApplication();
    Typings typings;
    {
        Bare bare(pg, target);
        checkData(bare, rows);
        typings = chooseTypings(bare);
    }
    BenchOffice office(target);
    Answers answers;
    data::TData dataModule;
    data::TDataF dataF(dataModule);
    // The modules keep a failed open for the start-up to show; here it stops the case.
    for (const std::optional<QString> &failure : {dataModule.openFailure(), dataF.openFailure()})
        if (failure)
            fail(QStringLiteral("Datenmodule: Meldung „%1“").arg(*failure));
    answers.requireNone(QStringLiteral("Datenmodule"));
    // The login as the program runs it after the data modules: the real dialog filled in, the
    // password checked against its hash at the default cost (whose working memory counts in
    // the peak below).
    login(office);
    answers.requireNone(QStringLiteral("Anmeldung"));
    say("peak_rss_login_mb", double(peakRssKb()) / 1024.0);
    Database &db = *dataF.Faxdb;
    const auto addFresh = [&] { db.run(QString::fromUtf8(kFreshSql), freshRow()); };
    const auto lastId = [&] {
        QSqlQuery q =
            db.run(QStringLiteral("SELECT id FROM FaxAdresse ORDER BY KDNr DESC, id DESC LIMIT 1"));
        return q.next() ? q.value(0).toLongLong() : qint64(-1);
    };
    const auto rowsWithNumber = [&](qint64 number) {
        QSqlQuery q = db.run(QStringLiteral("SELECT count(*) FROM FaxAdresse WHERE KDNr = ?"),
                             {qlonglong(number)});
        return q.next() ? q.value(0).toLongLong() : qint64(-1);
    };
    WindowView view(dataModule, dataF, kNewNumberBound);
    measureWindow(view, typings, addFresh, lastId, rowsWithNumber);
    answers.requireNone(QStringLiteral("Fensterfälle"));
    say("typed_key_med", median(view.keyTimes));
    say("typed_paint_med", median(view.paintTimes));
    say("typed_release_med", median(view.releaseTimes));
    say("new_record_rules_med", median(view.insertTimes));
    say("new_record_paint_med", median(view.insertPaintTimes));

    // The grid page "Übersicht" with its rows drawn; then pages of 40 rows at random places,
    // each cell's text through the grid's own model, as the grid asks for them when it shows
    // those rows; then the peak memory.
    prospects::TFInteressent &w = view.window();
    w.control1->setCurrentWidget(w.TabSheet2);
    QCoreApplication::processEvents();
    {
        QAbstractItemModel *model = w.DBGrid1->model();
        if (!model || model->rowCount() < rows || model->columnCount() != kScreenColumns.size())
            fail(QStringLiteral("Das Gitter der Übersicht zeigt %1 Zeilen und %2 Spalten.")
                     .arg(model ? model->rowCount() : 0)
                     .arg(model ? model->columnCount() : 0));
        QVector<double> times;
        QElapsedTimer timer;
        for (int start : gridPageStarts(model->rowCount())) {
            qsizetype chars = 0;
            timer.start();
            for (int row = start; row < start + 40; ++row)
                for (int c = 0; c < model->columnCount(); ++c)
                    chars += model->data(model->index(row, c), Qt::DisplayRole).toString().size();
            times.append(ms(timer));
            if (chars == 0)
                fail(QStringLiteral("Die Seite ab %1 der Übersicht ist leer.").arg(start));
        }
        say("grid_page", median(times));
    }
    say("peak_rss_mb", double(peakRssKb()) / 1024.0);

    // The dispatch run from the window: its markers set by plain SQL (not timed), the messages
    // answered (OK, then Yes to the clearing), the document opener a stand-in.
    w.control1->setCurrentWidget(w.TabSheet4);
    QCoreApplication::processEvents();
    // Both dispatch cases: the scattered tenth (one record in ten) and the consecutive block.
    for (const bool block : {false, true}) {
        answers.shown.clear();
        QVector<double> refreshTimes;
        dispatch::DispatchRun run(db, *w.Adresse,
                                  app::CurrentUser{QStringLiteral("BEN"), QStringLiteral("Bench")});
        QObject::connect(&run, &dispatch::DispatchRun::markersCleared, [&] {
            QElapsedTimer part;
            part.start();
            w.dispatchCleared();
            refreshTimes.append(ms(part));
        });
        QElapsedTimer timer;
        QVector<double> times, writtenTimes, clearTimes;
        answers.clock = &timer;
        const int marked = rows / 10;
        for (int r = 0; r < kDispatchRepeats; ++r) {
            db.run(QString::fromUtf8(kDispatchUnmarkSql));
            db.run(QString::fromUtf8(block ? dispatchBlockSql(rows, r) : dispatchMarkSql(rows, r)));
            answers.shown.clear();
            answers.at.clear();
            timer.start();
            run.RunDispatch(kDispatchNumber, kDispatchType, QStringLiteral("Fax"));
            QCoreApplication::processEvents();
            times.append(ms(timer));
            if (answers.at.size() == 2) {
                writtenTimes.append(answers.at[0]);
                clearTimes.append(times.last() - answers.at[1]);
            }
            const QString expected =
                QStringLiteral("%1 Angebote werden jetzt in Word verarbeitet!").arg(marked);
            if (answers.shown.size() != 2 || answers.shown[0].text != expected)
                fail(QStringLiteral("Der Versandlauf zeigte „%1“ statt „%2“.")
                         .arg(answers.shown.isEmpty() ? QString() : answers.shown[0].text,
                              expected));
            QSqlQuery left = db.run(QString::fromUtf8(kDispatchCountSql));
            if (!left.next() || left.value(0).toLongLong() != 0)
                fail(QStringLiteral("Der Versandlauf hat nicht alle Marker gelöscht."));
            if (QFileInfo(office.path(QStringLiteral("Serienbrief/AZ-Fax.csv"))).size() <= 0)
                fail(QStringLiteral("Der Versandlauf hat keine Serienbriefdatei geschrieben."));
        }
        if (office.opened != kDispatchRepeats * (block ? 2 : 1))
            fail(QStringLiteral("Das Versanddokument wurde nicht geöffnet."));
        const QString prefix =
            block ? QStringLiteral("dispatch_block") : QStringLiteral("dispatch");
        sayTimes(prefix.toLatin1().constData(), times);
        say((prefix + QStringLiteral("_written_med")).toLatin1().constData(), median(writtenTimes));
        say((prefix + QStringLiteral("_cleared_med")).toLatin1().constData(), median(clearTimes));
        say((prefix + QStringLiteral("_refresh_med")).toLatin1().constData(), median(refreshTimes));
    }
    view.close();
    return 0;
}

} // namespace bench
