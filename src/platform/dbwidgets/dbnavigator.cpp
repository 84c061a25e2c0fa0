/*
 * Builds a row of six tool buttons that move through a record set and post or cancel its changes.
 * The constructor creates the buttons and hooks the link's data and state callbacks to
 * updateButtons(), which derives the enabled states from the set. A press runs click(), which
 * first hands over pending input, then acts on the set, refreshes the buttons and emits clicked.
 * The icons are painted in the palette's text colour, so they are drawn again when the palette or
 * style changes.
 */
#include "platform/dbwidgets/dbnavigator.h"

#include "platform/dialogs/handlerguard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace platform::dbwidgets {

using platform::db::RecordSet;

namespace {

// Small arrows, a tick and a cross in the button text colour, drawn so that they stay sharp at
// every scale; the disabled look comes from QIcon.
QPixmap drawIcon(DBNavigator::Button which, const QColor &color, qreal dpr)
{
    const int size = 10;
    // The pixmap holds size * dpr device pixels while drawing stays in 10 by 10 logical units: at
    // a ratio of 1.5 it is 15 pixels wide. The ratio has to be set before the painter is opened
    // for the coordinates to scale.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The tip lies at mid-height and the base is a vertical edge from y = 1 to y = 9. A tipX
    // smaller than baseX points left, a larger one points right.
    auto triangle = [&](qreal tipX, qreal baseX) {
        QPainterPath path;
        path.moveTo(tipX, size / 2.0);
        path.lineTo(baseX, 1);
        path.lineTo(baseX, size - 1);
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (which) {
    case DBNavigator::First:
        p.drawRect(QRectF(1, 1, 2, size - 2));
        triangle(3.5, 9);
        break;
    case DBNavigator::Prior:
        triangle(2, 8);
        break;
    case DBNavigator::Next:
        triangle(8, 2);
        break;
    case DBNavigator::Last:
        triangle(6.5, 1);
        p.drawRect(QRectF(7, 1, 2, size - 2));
        break;
    case DBNavigator::Post: {
        // The tick and the cross are stroked lines, so they need the pen that was switched off for
        // the filled shapes above.
        p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(1.5, 5.5);
        path.lineTo(4, 8);
        path.lineTo(8.5, 2);
        p.drawPath(path);
        break;
    }
    case DBNavigator::Cancel:
        p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2, 2), QPointF(8, 8));
        p.drawLine(QPointF(8, 2), QPointF(2, 8));
        break;
    }
    return pixmap;
}

} // namespace

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent), m_link(new FieldLink(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The order of this table is the order of the buttons from left to right.
    static const struct
    {
        Button which;
        const char *name;
    } kinds[] = {{First, "nbFirst"}, {Prior, "nbPrior"}, {Next, "nbNext"},
                 {Last, "nbLast"},   {Post, "nbPost"},   {Cancel, "nbCancel"}};
    for (const auto &kind : kinds) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(kind.name));
        button->setAutoRaise(true);
        // Like the old navigator: clicking leaves the focus in the field being edited.
        button->setFocusPolicy(Qt::NoFocus);
        // With the size hint ignored, the buttons share whatever width and height the navigator is
        // given, down to the minimum set below.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        button->setMinimumSize(8, 8);
        button->setIconSize(QSize(10, 10));
        const Button which = kind.which;
        connect(button, &QToolButton::clicked, this, [this, which] { click(which); });
        layout->addWidget(button);
        m_buttons.append({which, button});
    }
    m_link->onDataChange = [this] { updateButtons(); };
    m_link->onStateChange = [this] { updateButtons(); };
    // These calls loop over m_buttons, so they must follow the loop that fills it.
    // setVisibleButtons also sets the first enabled states through updateButtons().
    setShowHints(true);
    updateIcons();
    setVisibleButtons(AllButtons);
}

QString DBNavigator::hint(Button which)
{
    switch (which) {
    case First:
        return QStringLiteral("Erster Datensatz");
    case Prior:
        return QStringLiteral("Vorheriger Datensatz");
    case Next:
        return QStringLiteral("Nächster Datensatz");
    case Last:
        return QStringLiteral("Letzter Datensatz");
    case Post:
        return QStringLiteral("Übernehmen");
    case Cancel:
        return QStringLiteral("Bearbeiten abbrechen");
    }
    return {};
}

// Returns null for a value that has no button, such as a combination of flags. The six single
// kinds are found even while their buttons are hidden.
QToolButton *DBNavigator::button(Button which) const
{
    for (const auto &[kind, button] : m_buttons) {
        if (kind == which)
            return button;
    }
    return nullptr;
}

void DBNavigator::setVisibleButtons(Buttons buttons)
{
    m_visible = buttons;
    for (const auto &[kind, button] : m_buttons)
        button->setVisible(buttons.testFlag(kind));
    updateButtons();
}

void DBNavigator::setShowHints(bool show)
{
    m_showHints = show;
    for (const auto &[kind, button] : m_buttons)
        button->setToolTip(show ? hint(kind) : QString());
}

// The colour and the pixel ratio are fixed in the pixmaps when they are drawn, so a later change
// shows only after this runs again.
void DBNavigator::updateIcons()
{
    const QColor color = palette().color(QPalette::ButtonText);
    const qreal dpr = devicePixelRatioF();
    for (const auto &[kind, button] : m_buttons)
        button->setIcon(QIcon(drawIcon(kind, color, dpr)));
}

void DBNavigator::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateIcons();
    QWidget::changeEvent(event);
}

// A missing or closed set disables all six buttons, since each condition starts from open.
void DBNavigator::updateButtons()
{
    RecordSet *set = m_link->dataSource();
    const bool open = set && set->isOpen();
    const int count = open ? set->recordCount() : 0;
    const int row = open ? set->recNo() : -1;
    const bool inserting = open && set->state() == RecordSet::State::Insert;
    // While inserting every move leaves the new record, so each one can act.
    const bool back = open && count > 0 && (inserting || row > 0);
    // Rows count from 0: with 5 records, row 0 allows only forward moves and row 4 only backward
    // ones, as 4 < 4 is false. A count of 0 disables all four moves, even while inserting.
    const bool forward = open && count > 0 && (inserting || row < count - 1);
    const bool pending = open && set->isPending();
    // button() is used without a null check here, which relies on the constructor having created
    // every kind.
    button(First)->setEnabled(back);
    button(Prior)->setEnabled(back);
    button(Next)->setEnabled(forward);
    button(Last)->setEnabled(forward);
    button(Post)->setEnabled(pending);
    // Cancel needs an editable set as well as a pending change, whereas Post needs only the
    // pending change.
    button(Cancel)->setEnabled(pending && isEditable(set));
}

void DBNavigator::click(Button which)
{
    RecordSet *set = m_link->dataSource();
    platform::guarded([&] {
        // This return leaves only the lambda, so the buttons are still refreshed and clicked is
        // still emitted when there is no open set.
        if (!set || !set->isOpen())
            return;
        // Text in an open editor has to reach the record before a move or a post, or it would be
        // missing from what is saved. If it is refused with an exception, the switch is not
        // reached and the set stays where it is. Cancel skips this step because it discards the
        // input anyway.
        if (which != Cancel)
            updateRecord(set);
        switch (which) {
        case First:
            set->first();
            break;
        case Prior:
            set->prior();
            break;
        case Next:
            set->next();
            break;
        case Last:
            set->last();
            break;
        case Post:
            set->post();
            break;
        case Cancel:
            set->cancel();
            break;
        }
    });
    updateButtons();
    emit clicked(which);
}

} // namespace platform::dbwidgets
