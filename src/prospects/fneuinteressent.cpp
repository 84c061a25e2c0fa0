#include "prospects/fneuinteressent.h"

#include "platform/dialogs/handlerguard.h"
#include "platform/dialogs/placed.h"
#include "platform/shell/fonts.h"
#include "platform/shell/windowframe.h"
#include "prospects/entrychain.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

namespace prospects {

namespace {

using platform::placed;

// Keys that the dialog or the field handle themselves; they never reach the key filter as typed
// characters (Enter and Esc belong to the buttons, Delete is no character).
bool isDialogKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

} // namespace

TFneuInteressent::TFneuInteressent(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FneuInteressent"));
    setWindowTitle(QStringLiteral("Angebot anlegen"));
    // A fixed dialog frame with the system menu only: no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(platform::formFont());
    setFixedSize(324, 153);
    // Centred on the screen by its frame, as the other dialogs; Qt's own guess of the frame put
    // it a title bar's height too high.
    platform::placeCentred(this, QSize(324, 153), platform::DesignedSize::Client);

    Label2 =
        new QLabel(QStringLiteral("Geben Sie die Faxnummer ein und bestätigen mit [Enter]"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(11, 10);
    Label2->adjustSize();

    Panel1 = placed<QFrame>(this, "Panel1", 0, 30, 321, 56);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);

    Label1 = new QLabel(QStringLiteral("Faxnummer:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(10, 18);
    Label1->adjustSize();
    Fax = placed<QLineEdit>(Panel1, "Fax", 78, 15, 121, 21);
    Fax->installEventFilter(this);

    Versand = placed<QGroupBox>(Panel1, "Versand", 215, 1, 105, 54);
    Versand->setTitle(QStringLiteral("Versandart"));
    m_versandItems = new QButtonGroup(this);
    const QString items[] = {QStringLiteral("Telefax"), QStringLiteral("E-Mail")};
    for (int i = 0; i < 2; ++i) {
        auto *item = placed<QRadioButton>(Versand, "", 8, 15 + i * 17, 90, 17);
        item->setObjectName(QStringLiteral("VersandItem%1").arg(i));
        item->setText(items[i]);
        m_versandItems->addButton(item, i);
    }
    m_versandItems->button(KindFax)->setChecked(true);
    // Clicks and the arrow keys inside the group both come as clicks.
    connect(m_versandItems, &QButtonGroup::idClicked, this, [this](int) {
        platform::guarded([&] { VersandClick(); });
        // An arrow key moves the focus onto the item after its click: take it back then.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isVisible() && !Fax->hasFocus())
                    Fax->setFocus();
            },
            Qt::QueuedConnection);
    });

    Button1 = placed<QPushButton>(this, "Button1", 60, 95, 75, 25);
    Button1->setText(QStringLiteral("OK"));
    Button1->setDefault(true);
    Button2 = placed<QPushButton>(this, "Button2", 165, 95, 75, 25);
    Button2->setText(QStringLiteral("Abbruch"));
    // Both stay auto-default: Enter presses the focused one, and "OK" otherwise; Esc rejects.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    StatusBar1 = placed<QStatusBar>(this, "StatusBar1", 0, 153 - 19, 324, 19);
    StatusBar1->setSizeGripEnabled(false);
    m_panel0 = new QLabel(QStringLiteral("Abbruch: Esc"), StatusBar1);
    m_panel0->setObjectName(QStringLiteral("StatusBar1Panel0"));
    m_panel0->setFixedWidth(160);
    m_panel1 = new QLabel(StatusBar1);
    m_panel1->setObjectName(QStringLiteral("StatusBar1Panel1"));
    m_panel1->setFixedWidth(50);
    StatusBar1->addWidget(m_panel0);
    StatusBar1->addWidget(m_panel1);

    setTabOrder(Fax, m_versandItems->button(KindFax));
    setTabOrder(m_versandItems->button(KindFax), m_versandItems->button(KindMail));
    setTabOrder(m_versandItems->button(KindMail), Button1);
    setTabOrder(Button1, Button2);
    Fax->setFocus();
}

int TFneuInteressent::versandIndex() const
{
    return m_versandItems->checkedId();
}

void TFneuInteressent::setVersandIndex(int index)
{
    if (QAbstractButton *item = m_versandItems->button(index))
        item->setChecked(true);
}

QString TFneuInteressent::statusText(int panel) const
{
    return (panel == 0 ? m_panel0 : m_panel1)->text();
}

bool TFneuInteressent::FaxKeyPress(QChar key)
{
    const char16_t c = key.unicode();
    const bool kept = c == 8 || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == u'@' ||
                      c == u'_' || (c >= u'a' && c <= u'z');
    if (!kept)
        m_panel0->setText(QStringLiteral("Nur Zahlen!"));
    return kept;
}

void TFneuInteressent::VersandClick()
{
    Label1->setText(versandIndex() == KindMail ? QStringLiteral("E-Mail")
                                               : QStringLiteral("Faxnummer"));
    Label1->adjustSize();
    Fax->setFocus();
}

bool TFneuInteressent::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Fax && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only typed characters pass the filter; moving, selecting, the clipboard and the other
        // editing keys are the field's own.
        if (!isDialogKey(key->key()) && isTypedCharacter(key)) {
            // A capital letter is taken as its small one: addresses are compared without regard
            // to case, and a dropped letter would leave a wrong address without a word.
            QString typed = key->text();
            bool lowered = false;
            for (QChar &c : typed) {
                if (c >= u'A' && c <= u'Z') {
                    c = c.toLower();
                    lowered = true;
                }
            }
            QString kept;
            for (const QChar c : std::as_const(typed))
                if (FaxKeyPress(c))
                    kept += c;
            if (!lowered && kept.size() == typed.size())
                return QDialog::eventFilter(watched, event);
            if (!kept.isEmpty())
                Fax->insert(kept);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace prospects
