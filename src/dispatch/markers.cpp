#include "dispatch/markers.h"

#include "platform/db/recordset.h"
#include "platform/dialogs/handlerguard.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QToolButton>

namespace dispatch {

namespace {

const QString kVersandart = QStringLiteral("Versandart");

} // namespace

DispatchMarkers::DispatchMarkers(platform::db::RecordSet &adresse, QLabel *vart, QObject *parent)
    : QObject(parent), m_adresse(adresse), m_vart(vart)
{
    if (m_vart)
        showLabel(m_vart->text());
}

void DispatchMarkers::showLabel(const QString &text)
{
    // A screen reader names the label by its field and reads the marker as its description: both
    // change together, whoever refreshes the label.
    m_vart->setText(text);
    m_vart->setAccessibleDescription(text);
}

void DispatchMarkers::sidChange()
{
    if (!m_adresse.isOpen() || !m_vart)
        return;
    // Read wide: a stored value beyond 16 bits must not wrap into 0 to 3.
    const qint64 value = m_adresse.field(kVersandart).asInteger();
    if (value < 0 || value >= kMarkerCount)
        return;
    showLabel(QString::fromUtf16(MarkerLabels[value]));
}

void DispatchMarkers::SetMarker(int value)
{
    if (!m_adresse.isOpen())
        return;
    // On an empty table an edit would become an insert: a new prospect from a marker button.
    if (!m_adresse.isPending() && m_adresse.isEmpty())
        return;
    m_adresse.edit();
    m_adresse.field(kVersandart).setAsInteger(value);
    sidChange();
}

void DispatchMarkers::connectButtons(QWidget *group)
{
    void (DispatchMarkers::*const handlers[kMarkerCount])() = {
        &DispatchMarkers::r0Click, &DispatchMarkers::r1Click, &DispatchMarkers::r2Click,
        &DispatchMarkers::r3Click};
    for (int i = 0; i < kMarkerCount; ++i) {
        auto *button = group->findChild<QAbstractButton *>(QStringLiteral("r%1").arg(i));
        if (!button)
            continue;
        const auto handler = handlers[i];
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { platform::guarded([&] { (this->*handler)(); }); });
    }
}

void paintMarkerButton(QWidget *button)
{
    QPalette red = button->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        red.setColor(group, QPalette::ButtonText, QColor(Qt::red));
    button->setPalette(red);
}

QGroupBox *createMarkerGroup(QWidget *parent)
{
    auto *group = new QGroupBox(QStringLiteral("Versand wählen"), parent);
    group->setObjectName(QStringLiteral("GroupBox1"));
    // Inside another titled group Qt would name it after the outer one.
    group->setAccessibleName(group->title());
    group->resize(136, 56);
    // Two columns of equal buttons: value 0 and 1 on the left, 2 and 3 on the right.
    constexpr int width = 60, height = 17, left = 8, right = 68, top = 15, below = 34;
    const int places[kMarkerCount][2] = {{left, top}, {left, below}, {right, top}, {right, below}};
    for (int i = 0; i < kMarkerCount; ++i) {
        auto *button = new QToolButton(group);
        button->setObjectName(QStringLiteral("r%1").arg(i));
        button->setText(QString::fromUtf16(MarkerLabels[i]));
        button->setAutoRaise(true);
        // Speed buttons: a click leaves the focus in the field being edited.
        button->setFocusPolicy(Qt::NoFocus);
        paintMarkerButton(button);
        button->setGeometry(places[i][0], places[i][1], width, height);
    }
    return group;
}

} // namespace dispatch
