#include "platform/report/pagepainter.h"

#include "platform/report/page.h"
#include "platform/report/valueformat.h"

#include <QGlyphRun>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QStringList>
#include <array>
#include <memory>

namespace report {

namespace {

// Glyphs and advances of the Latin-1 characters of one font on one device. Drawing glyph runs
// from it keeps the text shaper out of the loop, which otherwise costs most of a long printout;
// any other character sends its line through the painter's own text drawing.
struct Glyphs
{
    explicit Glyphs(const QFont &deviceFont) : raw(QRawFont::fromFont(deviceFont))
    {
        index.fill(0);
        advance.fill(-1);
    }

    bool run(const QString &line, QGlyphRun &out)
    {
        if (!raw.isValid())
            return false;
        QList<quint32> glyphs;
        QList<QPointF> positions;
        glyphs.reserve(line.size());
        positions.reserve(line.size());
        qreal x = 0;
        for (const QChar c : line) {
            const char16_t u = c.unicode();
            if (u >= 256)
                return false;
            if (advance[u] < 0) {
                const QList<quint32> found = raw.glyphIndexesForString(QString(c));
                if (found.size() != 1 || (found.first() == 0 && u != 0))
                    return false;
                index[u] = found.first();
                const QList<QPointF> advances = raw.advancesForGlyphIndexes(found);
                advance[u] = advances.isEmpty() ? 0 : advances.first().x();
            }
            glyphs.append(index[u]);
            positions.append(QPointF(x, 0));
            x += advance[u];
        }
        out.setRawFont(raw);
        out.setGlyphIndexes(glyphs);
        out.setPositions(positions);
        return true;
    }

    QRawFont raw;
    std::array<quint32, 256> index;
    std::array<qreal, 256> advance;
};

Glyphs &glyphsFor(const QFont &deviceFont, int deviceDpi)
{
    static QHash<QString, std::shared_ptr<Glyphs>> cache;
    // The raw font is in the device's pixels, which the font's key does not tell apart.
    const QString key = deviceFont.key() + QLatin1Char('@') + QString::number(deviceDpi);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, std::make_shared<Glyphs>(deviceFont));
    return **it;
}

} // namespace

void paintPage(QPainter &painter, const Page &page, double pxPerMm, QPointF origin)
{
    QPaintDevice *device = painter.device();
    const double deviceDpi = device ? device->logicalDpiY() : 96.0;
    // Point sizes are meant on paper: at pxPerMm the device shows 25.4 * pxPerMm dots per inch.
    const double fontScale = pxPerMm * 25.4 / deviceDpi;
    const auto toDevice = [&](const QRectF &mm) {
        return QRectF(origin.x() + mm.left() * pxPerMm, origin.y() + mm.top() * pxPerMm,
                      mm.width() * pxPerMm, mm.height() * pxPerMm);
    };
    painter.save();
    painter.setPen(Qt::NoPen);
    // Printers take glyph runs; the screen's raster engine draws text fastest from its own cache.
    const bool glyphRuns = device && device->devType() == QInternal::Printer;
    QFont current;
    bool haveFont = false;
    Glyphs *glyphs = nullptr;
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
        if (!haveFont || !(item.font == current)) {
            current = item.font;
            haveFont = true;
            QFont font = item.font;
            font.setPointSizeF(item.font.pointSizeF() * fontScale);
            painter.setFont(font);
            if (glyphRuns)
                glyphs = &glyphsFor(QFont(font, device), device->logicalDpiY());
        }
        painter.setPen(item.color);
        // Lines are placed from the layout's own measures (the same font at paper resolution).
        const double ascent = ascentMm(item.font) * pxPerMm;
        const double lineHeight = lineHeightMm(item.font) * pxPerMm;
        const Qt::Alignment horizontal = item.alignment & Qt::AlignHorizontal_Mask;
        const QStringList lines = item.text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            double x = box.left();
            if (horizontal & (Qt::AlignRight | Qt::AlignHCenter)) {
                const double width = textWidthMm(line, item.font) * pxPerMm;
                x = horizontal & Qt::AlignRight ? box.right() - width
                                                : box.left() + (box.width() - width) / 2;
            }
            const QPointF baseline(x, box.top() + ascent + i * lineHeight);
            QGlyphRun run;
            if (glyphs && glyphs->run(line, run))
                painter.drawGlyphRun(baseline, run);
            else
                painter.drawText(baseline, line);
        }
        painter.setPen(Qt::NoPen);
    }
    painter.restore();
}

} // namespace report
