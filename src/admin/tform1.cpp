#include "admin/tform1.h"

#include "admin/ansitext.h"
#include "admin/inifile.h"
#include "admin/messagedlg.h"
#include "admin/windowplacement.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <exception>

static void initAdminResources()
{
    Q_INIT_RESOURCE(admin);
}

namespace admin {

namespace {

const QString startHint = QStringLiteral("\n\n   Wählen Sie links die Kategorie aus!");
const QString noEntriesHint =
    QStringLiteral("\n\n   Für diese Kategorie sind keine Dateien eingetragen.");

// Wrapping a line costs time that grows with the square of its length; beyond this many
// characters the editor scrolls sideways instead, where the cost grows in step with the length.
constexpr qsizetype kWrapLimit = 10000;
// Beyond this size a file is not loaded: the editor would take minutes or all memory for it.
constexpr qint64 kMaxEditSize = 16 * 1024 * 1024;

bool hasLongLine(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        if (end - start > kWrapLimit)
            return true;
        start = end + 1;
    }
    return false;
}

void stopWrappingFor(QPlainTextEdit *memo, QStringView text)
{
    if (memo->lineWrapMode() != QPlainTextEdit::NoWrap && hasLongLine(text))
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
}

// The editor: a pasted or dropped long line stops the wrapping before it is laid out.
class Memo : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void insertFromMimeData(const QMimeData *source) override
    {
        if (source->hasText())
            stopWrappingFor(this, source->text());
        QPlainTextEdit::insertFromMimeData(source);
    }
};

// Shows the busy cursor while a file is loaded, on every way out.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// No exception may cross a Qt signal or event: it is shown as an error instead.
template <class F> void guarded(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        messageDlg(QString::fromLocal8Bit(e.what()), MsgKind::Error, {MsgButton::Ok});
    }
}

// A character the code page cannot hold would reach the file as "?": only on the user's word.
// The code point is shown too, as a pasted character may be invisible.
bool lossAccepted(const QString &text, const QString &path)
{
    const QList<char32_t> lost = unmappableChars(text);
    if (lost.isEmpty())
        return true;
    constexpr qsizetype shownChars = 5;
    QStringList shown;
    for (qsizetype i = 0; i < lost.size() && i < shownChars; ++i) {
        const char32_t c = lost.at(i);
        shown << QStringLiteral("\"%1\" (U+%2)")
                     .arg(QString::fromUcs4(&c, 1),
                          QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    if (lost.size() > shownChars)
        shown << QStringLiteral("…");
    const QString question =
        QStringLiteral("In der Datei \"%1\" (Windows-1252) gibt es diese Zeichen nicht: %2. "
                       "Sie würden als \"?\" gespeichert. Trotzdem speichern?")
            .arg(path, shown.join(QStringLiteral(", ")));
    return messageDlg(question, MsgKind::Warning, {MsgButton::Yes, MsgButton::No}) ==
           MsgButton::Yes;
}

// Resets a flag on every way out of a scope.
class Updating
{
public:
    explicit Updating(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~Updating() { m_flag = m_old; }
    Updating(const Updating &) = delete;
    Updating &operator=(const Updating &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

} // namespace

TForm1::TForm1(const QString &iniPath, QWidget *parent) : QMainWindow(parent), m_iniPath(iniPath)
{
    initAdminResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Velmaro - Administration"));

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *panel1 = new QFrame(central);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedWidth(146);
    // The panel's fixed geometry was laid out for an 8-point Arial; a wider desktop font would
    // cut the longer category names.
    panel1->setFont(QFont(QStringLiteral("Arial"), 8));
    row->addWidget(panel1);

    m_wahl = new QGroupBox(QStringLiteral("Kategorie"), panel1);
    m_wahl->setObjectName(QStringLiteral("Wahl"));
    m_wahl->setGeometry(0, 0, 146, 145);
    m_wahlItems = new QButtonGroup(this);
    const QStringList captions = categoryCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        auto *item = new QRadioButton(captions.at(i), m_wahl);
        item->setObjectName(QStringLiteral("Wahl%1").arg(i));
        item->setGeometry(8, 17 + i * 18, 134, 18);
        m_wahlItems->addButton(item, i);
    }

    m_save = new QPushButton(QIcon(QStringLiteral(":/admin/speichern.xpm")),
                             QStringLiteral("Speichern"), panel1);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setGeometry(8, 153, 130, 25);
    // Enter presses the button that has the focus, as Space does, also outside a dialog.
    m_save->setAutoDefault(true);

    auto *tabArea = new QWidget(central);
    auto *column = new QVBoxLayout(tabArea);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_control = new QTabBar(tabArea);
    m_control->setObjectName(QStringLiteral("control"));
    m_control->setExpanding(false);
    m_control->setUsesScrollButtons(true);
    column->addWidget(m_control);
    m_memo = new Memo(tabArea);
    m_memo->setObjectName(QStringLiteral("memo"));
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setPlainText(startHint);
    m_memo->setEnabled(false);
    column->addWidget(m_memo, 1);
    row->addWidget(tabArea, 1);
    setCentralWidget(central);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("Status"));
    m_panel0 = new QLabel(QStringLiteral("Konfiguration"), status);
    m_panel0->setFixedWidth(120);
    m_panel1 = new QLabel(status);
    m_panel1->setMinimumWidth(50);
    status->addWidget(m_panel0);
    status->addWidget(m_panel1, 1);
    setStatusBar(status);

    // 766 x 480 is the whole window, frame included, centred on the screen.
    placeCentred(this, QSize(766, 480));

    connect(m_wahlItems, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            guarded([&] { WahlClick(id); });
    });
    connect(m_save, &QPushButton::clicked, this, [this] { guarded([&] { saveClick(); }); });
    connect(m_control, &QTabBar::currentChanged, this,
            [this](int index) { guarded([&] { controlChange(index); }); });
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] { guarded([&] { memoChange(); }); });
    // A line typed or brought back by undo past the limit stops the wrapping as well.
    connect(m_memo->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) {
                const QTextDocument *document = m_memo->document();
                const QTextBlock last = document->findBlock(position + added);
                for (QTextBlock b = document->findBlock(position); b.isValid(); b = b.next()) {
                    if (b.length() > kWrapLimit) {
                        m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
                        break;
                    }
                    if (b == last)
                        break;
                }
            });
}

QString TForm1::statusText(int panel) const
{
    return (panel == 0 ? m_panel0 : m_panel1)->text();
}

QString TForm1::currentCaption() const
{
    return m_control->tabText(m_current);
}

void TForm1::setSaveState(const QString &text)
{
    m_panel1->setText(text);
}

bool TForm1::saveClick()
{
    if (!m_changed || m_current < 0)
        return true;
    const QString &path = m_paths.at(m_current);
    const MsgButton answer =
        messageDlg(QStringLiteral("Soll %1 (%2) gesepeichert werden?").arg(currentCaption(), path),
                   MsgKind::Confirmation, {MsgButton::Yes, MsgButton::No});
    if (answer == MsgButton::Yes) {
        const QString text = m_memo->document()->toRawText();
        // Declined: nothing is written and the text stays marked, like a failed save.
        if (!lossAccepted(text, path))
            return false;
        QString reason;
        if (!writeAnsiText(localPath(path), text, &reason)) {
            messageDlg(QStringLiteral("Die Datei \"%1\" kann nicht gespeichert werden: %2.")
                           .arg(path, reason),
                       MsgKind::Error, {MsgButton::Ok});
            return false;
        }
        setSaveState(QStringLiteral("Gespeichert"));
    }
    m_changed = false;
    return true;
}

void TForm1::WahlClick(int index)
{
    if (m_updating || index == m_category)
        return;
    m_memo->setEnabled(true);
    if (!saveClick()) {
        selectCategory(m_category);
        return;
    }
    m_category = index;
    {
        Updating updating(m_updating);
        while (m_control->count() > 0)
            m_control->removeTab(0);
        m_paths.fill(QString());
        const QList<Entry> entries = readEntries(IniFile::load(m_iniPath), index);
        for (qsizetype n = 0; n < entries.size(); ++n) {
            m_control->addTab(entries.at(n).caption);
            m_paths.at(n) = entries.at(n).path;
        }
    }
    if (m_control->count() == 0) {
        m_current = -1;
        showHint(noEntriesHint);
        return;
    }
    m_current = 0;
    selectTab(0);
    switchTab(0);
}

void TForm1::controlChange(int index)
{
    if (m_updating || index < 0 || index == m_current)
        return;
    switchTab(index);
}

void TForm1::switchTab(int index)
{
    if (!saveClick()) {
        selectTab(m_current);
        return;
    }
    m_current = index;
    setSaveState(QString());
    const QString &path = m_paths.at(index);
    QString failure = QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(path);
    std::optional<QString> text;
    // "*" stands for a missing path key and names no file, even where the file system allows it.
    if (path != QLatin1String("*")) {
        const QFileInfo info(localPath(path));
        if (info.isFile() && info.size() > kMaxEditSize) {
            const QLocale german(QLocale::German, QLocale::Germany);
            failure = QStringLiteral("Die Datei \"%1\" ist mit %2 (%3 Bytes) zu groß für den "
                                     "Editor, der Dateien bis %4 bearbeitet. Sie wird nicht "
                                     "geladen.")
                          .arg(path,
                               german.formattedDataSize(info.size(), 1,
                                                        QLocale::DataSizeTraditionalFormat),
                               german.toString(info.size()),
                               german.formattedDataSize(kMaxEditSize, 0,
                                                        QLocale::DataSizeTraditionalFormat));
        } else {
            const BusyCursor busy;
            text = readAnsiText(localPath(path));
        }
    }
    if (text) {
        const BusyCursor busy;
        // Set before the text, which is laid out as it comes in.
        m_memo->setLineWrapMode(hasLongLine(*text) ? QPlainTextEdit::NoWrap
                                                   : QPlainTextEdit::WidgetWidth);
        m_memo->setPlainText(*text);
        m_memo->setEnabled(true);
    } else {
        // An empty, disabled editor: no save can write another tab's text into this file.
        m_memo->clear();
        m_memo->setEnabled(false);
    }
    m_changed = false;
    setSaveState(QString());
    if (!text)
        messageDlg(failure, MsgKind::Error, {MsgButton::Ok});
}

void TForm1::showHint(const QString &hint)
{
    m_memo->setPlainText(hint);
    m_memo->setEnabled(false);
    m_changed = false;
    setSaveState(QString());
}

void TForm1::memoChange()
{
    m_changed = true;
    setSaveState(QStringLiteral("Geändert"));
}

void TForm1::selectCategory(int index)
{
    Updating updating(m_updating);
    if (index >= 0) {
        m_wahlItems->button(index)->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its checked item.
    m_wahlItems->setExclusive(false);
    if (QAbstractButton *checked = m_wahlItems->checkedButton())
        checked->setChecked(false);
    m_wahlItems->setExclusive(true);
}

void TForm1::selectTab(int index)
{
    Updating updating(m_updating);
    m_control->setCurrentIndex(index);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    event->ignore();
    guarded([&] { FormClose(event); });
}

void TForm1::FormClose(QCloseEvent *event)
{
    if (saveClick())
        event->accept();
}

} // namespace admin
