#include "platform/report/pagepainter.h"

#include "platform/report/page.h"

#include <QPaintDevice>
#include <QPainter>

namespace report {

void paintPage(QPainter &painter, const Page &page, double pxPerMm, QPointF origin)
{
    const double deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96.0;
    // Point sizes are meant on paper: at pxPerMm the device shows 25.4 * pxPerMm dots per inch.
    const double fontScale = pxPerMm * 25.4 / deviceDpi;
    const auto toDevice = [&](const QRectF &mm) {
        return QRectF(origin.x() + mm.left() * pxPerMm, origin.y() + mm.top() * pxPerMm,
                      mm.width() * pxPerMm, mm.height() * pxPerMm);
    };
    painter.save();
    painter.setPen(Qt::NoPen);
    for (const PlacedItem &item : page.items) {
        const QRectF box = toDevice(item.box);
        if (item.kind == PlacedItem::Kind::Rule) {
            painter.fillRect(box, item.color);
            continue;
        }
        if (item.background.isValid())
            painter.fillRect(box, item.background);
        if (item.text.isEmpty())
            continue;
        QFont font = item.font;
        font.setPointSizeF(item.font.pointSizeF() * fontScale);
        painter.setFont(font);
        painter.setPen(item.color);
        // Text that the layout fitted never needs clipping; DontClip keeps the last pixel of an
        // italic or bold glyph that the box edge would cut.
        painter.drawText(box, int((item.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop) | Qt::TextDontClip, item.text);
        painter.setPen(Qt::NoPen);
    }
    painter.restore();
}

} // namespace report
