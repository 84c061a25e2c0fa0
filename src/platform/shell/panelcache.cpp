#include "platform/shell/panelcache.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFrame>

namespace platform {

namespace {

// Larger panels would take much memory for little gain; all the looks together stay small.
constexpr int kMaxCachedPixels = 1024 * 768;
constexpr qint64 kMaxCachedBytes = 16 * 1024 * 1024;

// What tells one look from another, packed as the characters of a hash key: building it must
// cost far less than drawing the look.
class LookKey
{
public:
    explicit LookKey(int element) { add(quint64(element)); }
    LookKey &add(const QString &text)
    {
        add(quint64(text.size()));
        m_text.append(text);
        return *this;
    }
    LookKey &add(quint64 value)
    {
        for (int shift = 0; shift < 64; shift += 16)
            m_text.append(QChar(char16_t(value >> shift)));
        return *this;
    }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

quint64 pack(int low, int high)
{
    return quint64(quint32(low)) | quint64(quint32(high)) << 32;
}

} // namespace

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
    LookKey key(element);
    key.add(pack(int(frame->state), int(frame->direction)))
        .add(frame->palette.cacheKey())
        .add(pack(frame->lineWidth, frame->midLineWidth))
        .add(pack(int(frame->features), int(frame->frameShape)))
        .add(pack(size.width(), size.height()))
        .add(quint64(ratio * 1000));
    if (element == PE_FrameGroupBox) {
        // Fusion leaves out the room for a title that a box without one does not need.
        const auto *box = qobject_cast<const QGroupBox *>(widget);
        key.add(pack(frame->fontMetrics.height(),
                     box && !box->isCheckable() && box->title().isEmpty()));
    }
    auto found = m_looks.constFind(key.text());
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
        found = m_looks.insert(key.text(), QPixmap::fromImage(std::move(image)));
    }
    painter->drawPixmap(option->rect.topLeft(), *found);
}

QRect PanelCacheStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                      SubControl part, const QWidget *widget) const
{
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    // The title is measured with the box's font, which the option's metrics come from.
    if (!m_caches || control != CC_GroupBox || !box || !qobject_cast<const QGroupBox *>(widget))
        return QProxyStyle::subControlRect(control, option, part, widget);
    LookKey key(static_cast<int>(part));
    key.add(pack(int(box->state), int(box->direction)))
        .add(pack(int(box->subControls), int(box->features)))
        .add(pack(box->lineWidth, box->midLineWidth))
        .add(pack(int(box->textAlignment), box->fontMetrics.height()))
        .add(pack(box->rect.x(), box->rect.y()))
        .add(pack(box->rect.width(), box->rect.height()))
        .add(box->text)
        .add(widget->font().key());
    auto found = m_parts.constFind(key.text());
    if (found == m_parts.constEnd()) {
        if (m_parts.size() >= 1024)
            m_parts.clear();
        found =
            m_parts.insert(key.text(), QProxyStyle::subControlRect(control, option, part, widget));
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
