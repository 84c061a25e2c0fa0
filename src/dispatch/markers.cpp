#include "dispatch/markers.h"

#include "platform/db/recordset.h"
#include "platform/dialogs/handlerguard.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPalette>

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

} // namespace dispatch
