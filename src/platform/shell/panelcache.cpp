#include "platform/shell/panelcache.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMetaObject>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTabWidget>
#include <optional>

namespace platform {

namespace {

// Larger panels would take much memory for little gain; all the looks together stay small.
constexpr int kMaxCachedPixels = 1024 * 768;
constexpr qint64 kMaxCachedBytes = 16 * 1024 * 1024;

quint64 pack(int low, int high)
{
    return quint64(quint32(low)) | quint64(quint32(high)) << 32;
}

// Fills its page in the colour of the tab widget's pane, found by drawing a small pane as the tab
// widget draws it (its style, palette and state) once per look. A control that lies in a group
// box on the page first copies what the box paints beneath it (drawn once per layout and look)
// and is opaque as well: a field that shows another value then repaints itself only, not the box
// and the page beneath it.
class PaneFill : public QObject
{
public:
    PaneFill(QTabWidget *tabs, QWidget *page) : QObject(page), m_tabs(tabs), m_page(page)
    {
        page->installEventFilter(this);
        tabs->installEventFilter(this);
        // The boxes that lie on the page itself: beneath them is the pane alone.
        for (QGroupBox *box : page->findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly)) {
            box->installEventFilter(this);
            for (QWidget *control : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                // A control that paints all of itself needs nothing beneath it.
                if (control->isWindow() || control->testAttribute(Qt::WA_OpaquePaintEvent))
                    continue;
                control->installEventFilter(this);
                m_fields.append({control, box, {}});
            }
        }
        follow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
            if (watched == m_page)
                paintPage(static_cast<QPaintEvent *>(event));
            else
                paintField(watched, static_cast<QPaintEvent *>(event));
            break;
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::FontChange:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::EnabledChange:
        case QEvent::ActivationChange:
            if (watched == m_page || watched == m_tabs)
                follow();
            else
                followFields();
            break;
        default:
            break;
        }
        return false;
    }

private:
    struct Field
    {
        QPointer<QWidget> edit;
        QPointer<QGroupBox> box;
        // What the box paints on the pane, in each colour group of the pane, and where in it the
        // control lies.
        QPixmap beneath[QPalette::NColorGroups];
        QPoint at;
    };

    void paintPage(QPaintEvent *event)
    {
        if (!m_tabs || !m_page->testAttribute(Qt::WA_OpaquePaintEvent))
            return;
        if (const std::optional<QColor> colour = paneColour())
            fill(m_page, event->region(), *colour);
    }

    void paintField(QObject *watched, QPaintEvent *event)
    {
        for (const Field &field : std::as_const(m_fields)) {
            if (field.edit != watched || !field.edit->testAttribute(Qt::WA_OpaquePaintEvent))
                continue;
            // Beneath the box lies the pane, drawn in the tab widget's colour group.
            const int group = m_tabs ? int(currentGroup(m_tabs)) : 0;
            const QPixmap &beneath = field.beneath[group];
            if (beneath.isNull())
                continue;
            QPainter painter(field.edit);
            for (const QRect &rect : event->region())
                painter.drawPixmap(rect, beneath, rect.translated(field.at));
        }
    }

    static void fill(QWidget *widget, const QRegion &region, const QColor &colour)
    {
        QPainter painter(widget);
        for (const QRect &rect : region)
            painter.fillRect(rect, colour);
    }

    static QPalette::ColorGroup currentGroup(const QWidget *widget)
    {
        if (!widget->isEnabled())
            return QPalette::Disabled;
        return widget->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    }

    // Opaque only while every colour group gives a solid pane.
    void follow()
    {
        bool solid = bool(m_tabs);
        for (const QPalette::ColorGroup group : kGroups) {
            if (solid && !paneColour(group))
                solid = false;
        }
        m_page->setAttribute(Qt::WA_OpaquePaintEvent, solid);
        followFields();
    }

    // What each control's box paints beneath it over the pane, drawn once per layout and look in
    // every colour group; a control not wholly inside its box stays see-through. Until the layout
    // settles the controls are see-through; they are looked at again once the events of the
    // change are through.
    void followFields()
    {
        for (Field &field : m_fields) {
            if (field.edit)
                field.edit->setAttribute(Qt::WA_OpaquePaintEvent, false);
        }
        if (m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pending = false;
                measureFields();
            },
            Qt::QueuedConnection);
    }

    void measureFields()
    {
        const bool pane = m_page->testAttribute(Qt::WA_OpaquePaintEvent);
        // Each box drawn once per colour of the pane, on it, without what lies on the box.
        QHash<std::pair<QGroupBox *, QRgb>, QPixmap> drawn;
        for (Field &field : m_fields) {
            if (!field.edit || !field.box)
                continue;
            const QRect rect = field.edit->geometry();
            bool solid = pane && field.edit->isVisible() && field.box->isVisible() &&
                         !rect.isEmpty() && field.box->rect().contains(rect);
            for (const QPalette::ColorGroup group : kGroups) {
                field.beneath[group] = QPixmap();
                if (!solid)
                    continue;
                const std::optional<QColor> colour = paneColour(group);
                if (!colour) {
                    solid = false;
                    continue;
                }
                QPixmap &box = drawn[{field.box.data(), colour->rgba()}];
                if (box.isNull()) {
                    QImage image(field.box->size(), QImage::Format_ARGB32_Premultiplied);
                    image.fill(*colour);
                    field.box->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
                    // Solid, and copied as it is.
                    box =
                        QPixmap::fromImage(std::move(image).convertToFormat(QImage::Format_RGB32));
                }
                field.beneath[group] = box;
                field.at = rect.topLeft();
            }
            field.edit->setAttribute(Qt::WA_OpaquePaintEvent, solid);
        }
    }

    // The pane as the tab widget draws it: with its palette, in the colour group of its state
    // (or the one given).
    std::optional<QColor> paneColour(std::optional<QPalette::ColorGroup> group = {})
    {
        QStyleOptionTabWidgetFrame option;
        option.initFrom(m_tabs);
        if (group)
            option.palette.setCurrentColorGroup(*group);
        QStyle *style = m_tabs->style();
        const Look look{style, option.palette.cacheKey(), int(option.palette.currentColorGroup()),
                        int(m_tabs->tabPosition()), int(option.state)};
        for (const auto &[known, colour] : std::as_const(m_colours)) {
            if (known == look)
                return colour;
        }
        option.rect = QRect(0, 0, 32, 32);
        option.shape = m_tabs->tabPosition() == QTabWidget::South  ? QTabBar::RoundedSouth
                       : m_tabs->tabPosition() == QTabWidget::West ? QTabBar::RoundedWest
                       : m_tabs->tabPosition() == QTabWidget::East ? QTabBar::RoundedEast
                                                                   : QTabBar::RoundedNorth;
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            style->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, m_tabs);
        }
        const QColor middle = image.pixelColor(16, 16);
        std::optional<QColor> colour;
        if (middle.alpha() == 255)
            colour = middle;
        if (m_colours.size() >= 8)
            m_colours.clear();
        m_colours.append({look, colour});
        return colour;
    }

    static constexpr QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive,
                                                       QPalette::Disabled};
    struct Look
    {
        const QStyle *style = nullptr;
        qint64 palette = 0;
        int group = 0;
        int position = 0;
        int state = 0;
        bool operator==(const Look &) const = default;
    };
    QPointer<QTabWidget> m_tabs;
    QWidget *m_page;
    QList<Field> m_fields;
    bool m_pending = false;
    QList<std::pair<Look, std::optional<QColor>>> m_colours;
};

} // namespace

void paintPageAsPane(QTabWidget *tabs, QWidget *page)
{
    if (tabs && page)
        new PaneFill(tabs, page);
}

size_t qHash(const PanelCacheStyle::LookKey &key, size_t seed)
{
    return qHashMulti(seed, key.element, key.stateAndDirection, key.palette, key.lines, key.shape,
                      key.size, key.ratio, key.title);
}

size_t qHash(const PanelCacheStyle::PartKey &key, size_t seed)
{
    return qHashMulti(seed, key.part, key.stateAndDirection, key.controls, key.lines, key.alignment,
                      key.rect.x(), key.rect.y(), key.rect.width(), key.rect.height(), key.text,
                      key.font);
}

PanelCacheStyle::PanelCacheStyle(QStyle *base) : QProxyStyle(base)
{
    // What another style draws may depend on more than the option says.
    m_caches = baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

void PanelCacheStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                    QPainter *painter, const QWidget *widget) const
{
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    const QSize size = option ? option->rect.size() : QSize();
    // A look copied as pixels must land on whole pixels, blended as it would be drawn.
    if (!m_caches || (element != PE_PanelLineEdit && element != PE_FrameGroupBox) || !frame ||
        size.isEmpty() || size.width() * size.height() > kMaxCachedPixels || !painter->device() ||
        painter->worldTransform().type() > QTransform::TxTranslate ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        frame->palette.base().style() != Qt::SolidPattern) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    LookKey key;
    key.element = int(element);
    key.stateAndDirection = pack(int(frame->state), int(frame->direction));
    key.palette = frame->palette.cacheKey();
    key.lines = pack(frame->lineWidth, frame->midLineWidth);
    key.shape = pack(int(frame->features), int(frame->frameShape));
    key.size = pack(size.width(), size.height());
    key.ratio = quint64(ratio * 1000);
    if (element == PE_FrameGroupBox) {
        // Fusion leaves out the room for a title that a box without one does not need.
        const auto *box = qobject_cast<const QGroupBox *>(widget);
        key.title =
            pack(frame->fontMetrics.height(), box && !box->isCheckable() && box->title().isEmpty());
    }
    auto found = m_looks.constFind(key);
    if (found == m_looks.constEnd()) {
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QStyleOptionFrame atOrigin(*frame);
        atOrigin.rect = QRect(QPoint(0, 0), size);
        {
            QPainter imagePainter(&image);
            QProxyStyle::drawPrimitive(element, &atOrigin, &imagePainter, widget);
        }
        const qint64 bytes = image.sizeInBytes();
        if (m_bytes + bytes > kMaxCachedBytes) {
            m_looks.clear();
            m_bytes = 0;
        }
        m_bytes += bytes;
        found = m_looks.insert(key, QPixmap::fromImage(std::move(image)));
    }
    painter->drawPixmap(option->rect.topLeft(), *found);
}

void PanelCacheStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                         QPainter *painter, const QWidget *widget) const
{
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    QPaintEngine *engine = painter ? painter->paintEngine() : nullptr;
    if (!m_caches || control != CC_GroupBox || !box || !engine ||
        !(box->subControls & (SC_GroupBoxLabel | SC_GroupBoxCheckBox))) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // A field inside the box that shows another value repaints the box beneath it, clipped to
    // the field: the title is laid out and drawn only when some of it is to be painted.
    const QRegion painted = engine->systemClip();
    QStyleOptionGroupBox parts(*box);
    if (!painted.isEmpty()) {
        const QTransform toDevice = painter->deviceTransform();
        for (const SubControl part : {SC_GroupBoxLabel, SC_GroupBoxCheckBox}) {
            if (!(parts.subControls & part))
                continue;
            // A pixel beyond the part for antialiasing and the focus frame around the title.
            const QRect rect =
                subControlRect(CC_GroupBox, box, part, widget).adjusted(-2, -2, 2, 2);
            if (!painted.intersects(toDevice.mapRect(rect)))
                parts.subControls &= ~part;
        }
    }
    QProxyStyle::drawComplexControl(control, &parts, painter, widget);
}

QRect PanelCacheStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                      SubControl part, const QWidget *widget) const
{
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    // The title is measured with the box's font, which the option's metrics come from.
    if (!m_caches || control != CC_GroupBox || !box || !qobject_cast<const QGroupBox *>(widget))
        return QProxyStyle::subControlRect(control, option, part, widget);
    PartKey key;
    key.part = int(part);
    key.stateAndDirection = pack(int(box->state), int(box->direction));
    key.controls = pack(int(box->subControls), int(box->features));
    key.lines = pack(box->lineWidth, box->midLineWidth);
    key.alignment = pack(int(box->textAlignment), box->fontMetrics.height());
    key.rect = box->rect;
    key.text = box->text;
    key.font = widget->font();
    auto found = m_parts.constFind(key);
    if (found == m_parts.constEnd()) {
        if (m_parts.size() >= 1024)
            m_parts.clear();
        found = m_parts.insert(key, QProxyStyle::subControlRect(control, option, part, widget));
    }
    return *found;
}

void installPanelCache()
{
    if (dynamic_cast<PanelCacheStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(
        new PanelCacheStyle(QStyleFactory::create(QApplication::style()->name())));
}

} // namespace platform
