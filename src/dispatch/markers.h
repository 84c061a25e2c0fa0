#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QLabel;
class QWidget;

namespace platform::db {
class RecordSet;
} // namespace platform::db

namespace dispatch {

// The dispatch marker of a prospect (Versandart): what still has to be sent, and how.
enum Marker
{
    MarkerSent = 0,
    MarkerFax = 1,
    MarkerMail = 2,
    MarkerPost = 3,
};
inline constexpr int kMarkerCount = 4;

// The label of each marker value, indexed by the value.
inline constexpr const char16_t *MarkerLabels[kMarkerCount] = {u"Versendet!", u"Telefax", u"Email",
                                                               u"Post"};

// Represents the marker controls of the prospect window: the label VArt beside the raw value and
// the four buttons r0 to r3. The purpose of this class is the marker rules (the label refresh and
// setting a marker by hand), so that the window only places the controls and calls in.
class DispatchMarkers : public QObject
{
    Q_OBJECT

public:
    // adresse: the prospect table; vart: the label that shows the marker's text.
    DispatchMarkers(platform::db::RecordSet &adresse, QLabel *vart, QObject *parent = nullptr);

    // Shows the label of the current record's marker; a null marker reads as 0, a value outside
    // 0 to 3 leaves the label as it was. Nothing on a closed table.
    void sidChange();
    // Puts the current record into edit (or keeps its edit or insert), writes the marker and
    // refreshes the label; it does not post. Without any record it does nothing.
    void SetMarker(int value);

    void r0Click() { SetMarker(MarkerSent); }
    void r1Click() { SetMarker(MarkerFax); }
    void r2Click() { SetMarker(MarkerMail); }
    void r3Click() { SetMarker(MarkerPost); }

    // Connects the buttons named r0 to r3 inside group to their click handlers, each run inside
    // the handler guard.
    void connectButtons(QWidget *group);

private:
    void showLabel(const QString &text);

    platform::db::RecordSet &m_adresse;
    QPointer<QLabel> m_vart;
};

// The red caption of a marker button, through its palette: a style sheet would keep the
// application's font from the button instead of its window's. Disabled, it is grey as any button.
void paintMarkerButton(QWidget *button);

} // namespace dispatch
