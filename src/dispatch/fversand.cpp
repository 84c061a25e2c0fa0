/*
 * Shows a modal dialog in which the user picks one type and one dispatch kind from radio buttons
 * built from two text files. The constructor makes the fixed parts and then calls FormCreate,
 * which reads both lists and has fill turn each line into a button. A button's id in its group is
 * the index of its line, and its itemText property keeps the line unchanged; the index and text
 * getters rest on these two. OK closes the dialog only when both groups have a selection.
 */
#include "dispatch/fversand.h"

#include "platform/core/programfolder.h"
#include "platform/dialogs/handlerguard.h"
#include "platform/dialogs/messagedlg.h"
#include "platform/shell/windowframe.h"
#include "platform/text/ansitext.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dispatch {

namespace {

QString listPath(const char *name)
{
    // The parts are joined as they are, so programFolder() has to end in a separator.
    return platform::programFolder() + QStringLiteral("txt/") + QString::fromLatin1(name);
}

QString selectedText(const QButtonGroup *group)
{
    const QAbstractButton *button = group->checkedButton();
    // Read from the property, not from the caption, where each "&" is doubled: the line "A & B"
    // has the caption "A && B". Without a selection the text is empty.
    return button ? button->property("itemText").toString() : QString();
}

} // namespace

Tfversand::Tfversand(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fversand"));
    setWindowTitle(QStringLiteral("Angebot versenden"));
    setWindowFlag(Qt::Tool);
    setModal(true);

    auto *outer = new QGroupBox(QStringLiteral("Wählen Sie Typ und Versandart aus"), this);
    outer->setObjectName(QStringLiteral("GroupBox1"));
    outer->setGeometry(8, 8, 260, 113);
    typbox = new QGroupBox(QStringLiteral("Typ"), outer);
    typbox->setObjectName(QStringLiteral("typbox"));
    typbox->setGeometry(8, 16, 118, 89);
    Versandbox = new QGroupBox(QStringLiteral("Versand"), outer);
    Versandbox->setObjectName(QStringLiteral("Versandbox"));
    Versandbox->setGeometry(134, 16, 118, 89);
    for (QGroupBox *box : {typbox, Versandbox}) {
        // Inside the outer group Qt would name both after it: each is named by its own title.
        box->setAccessibleName(box->title());
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(8, 4, 8, 4);
        layout->setSpacing(0);
    }
    // The groups supply the ids and the single choice; the buttons themselves belong to the boxes,
    // their parents.
    m_typ = new QButtonGroup(this);
    m_versand = new QButtonGroup(this);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(111, 128, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbruch"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(193, 128, 75, 25);
    connect(OKBtn, &QPushButton::clicked, this, &Tfversand::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &Tfversand::reject);

    // Must come after the layouts and groups are made, because fill adds to both.
    platform::guarded([this] { FormCreate(); });
    // The designed size is the client area.
    platform::placeCentred(this, QSize(276, 159), platform::DesignedSize::Client);
}

void Tfversand::FormCreate()
{
    bool typOk = false;
    bool versandOk = false;
    const QString typPath = listPath("typen.txt");
    const QString versandPath = listPath("angebot.txt");
    const QStringList types = platform::readAnsiLines(typPath, &typOk);
    const QStringList kinds = platform::readAnsiLines(versandPath, &versandOk);
    fill(typbox, m_typ, types);
    fill(Versandbox, m_versand, kinds);
    // Each failed list gets its own message, and the dialog is still built with the lines that
    // were read.
    for (const auto &[ok, path] : {std::pair{typOk, typPath}, std::pair{versandOk, versandPath}})
        if (!ok)
            platform::MessageDlg(QStringLiteral("Die Liste „%1“ kann nicht gelesen werden.")
                                     .arg(QDir::toNativeSeparators(path)),
                                 platform::MsgKind::Error, platform::MsgButton::Ok);
    // After a failed list nothing is chosen for the user.
    if (typOk && versandOk) {
        // An empty list has no button 0; nothing is checked then, and accept refuses to close.
        if (auto *first = m_typ->button(0))
            first->setChecked(true);
        if (auto *first = m_versand->button(0))
            first->setChecked(true);
    }
}

void Tfversand::fill(QGroupBox *box, QButtonGroup *group, const QStringList &items)
{
    for (int i = 0; i < items.size(); ++i) {
        // A line may hold "&"; it is shown as it stands, not as an accelerator.
        QString caption = items[i];
        caption.replace(u'&', QStringLiteral("&&"));
        auto *radio = new QRadioButton(caption, box);
        radio->setProperty("itemText", items[i]);
        box->layout()->addWidget(radio);
        // The explicit id makes checkedId() the line's index. Ids that Qt assigns itself are
        // negative and would look like no selection in accept.
        group->addButton(radio, i);
    }
    // The stretch takes the spare height and keeps the buttons together at the top. The cast
    // relies on the QVBoxLayout set in the constructor.
    static_cast<QVBoxLayout *>(box->layout())->addStretch();
}

int Tfversand::typIndex() const
{
    return m_typ->checkedId();
}

QString Tfversand::typText() const
{
    return selectedText(m_typ);
}

int Tfversand::versandIndex() const
{
    return m_versand->checkedId();
}

QString Tfversand::versandText() const
{
    return selectedText(m_versand);
}

void Tfversand::accept()
{
    // checkedId() is -1 while nothing is checked. Returning without QDialog::accept keeps the
    // dialog open, so the caller gets an accepted result only with both indexes at 0 or above.
    if (typIndex() < 0 || versandIndex() < 0) {
        platform::MessageDlg(QStringLiteral("Bitte wählen Sie einen Typ und eine Versandart aus."),
                             platform::MsgKind::Error, platform::MsgButton::Ok);
        return;
    }
    QDialog::accept();
}

} // namespace dispatch
