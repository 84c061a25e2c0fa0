/*
 * Supplies the pictures for the preview window's buttons, either all from the desktop's icon theme
 * or all painted here. previewIcon() checks the index, settles the source once, and then asks the
 * theme by name or combines two pixmaps from drawn(). The helpers paint with fixed coordinates for
 * the 22 x 22 canvas, so changing Size alone does not scale them.
 */
#include "pricelist/previewicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

namespace pricelist {

namespace {

constexpr int Size = 22;

// The position is the picture index and must match the cases in drawn(): entry 4 is zoom-in, and
// case 4 paints the magnifier with a plus. Too few names would leave null pointers at the end.
const std::array<const char *, PreviewIconCount> ThemeNames = {
    "go-first", "go-previous",   "go-next",        "go-last",      "zoom-in",
    "zoom-out", "zoom-fit-best", "document-print", "window-close", "help-contents"};

// A single missing name rejects the theme, so the buttons never mix two styles.
bool themeComplete()
{
    for (const char *name : ThemeNames)
        if (!QIcon::hasThemeIcon(QLatin1String(name)))
            return false;
    return true;
}

// The tip lies at half height and the base runs from 4 to 18. The triangle points left when tipX
// is smaller than baseX, as in (5, 16), and right for (17, 6).
QPainterPath triangle(double tipX, double baseX)
{
    QPainterPath path;
    path.moveTo(tipX, 11);
    path.lineTo(baseX, 4);
    path.lineTo(baseX, 18);
    path.closeSubpath();
    return path;
}

void drawMagnifier(QPainter &p, const QColor &ink, bool plus)
{
    p.setPen(QPen(ink, 2));
    p.setBrush(QColor(0xe8, 0xf0, 0xff));
    p.drawEllipse(QPointF(9, 9), 6, 6);
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(13.5, 13.5), QPointF(19, 19));
    p.setPen(QPen(ink, 2));
    p.drawLine(QPointF(6, 9), QPointF(12, 9));
    if (plus)
        p.drawLine(QPointF(9, 6), QPointF(9, 12));
}

void drawPage(QPainter &p, const QColor &ink)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 2.5, 11, 16));
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    // Gives four text lines, at 6.5, 9.5, 12.5 and 15.5; the half puts a pen of width 1 onto one
    // pixel row.
    for (int y = 6; y <= 15; y += 3)
        p.drawLine(QPointF(8, y + 0.5), QPointF(14, y + 0.5));
    p.setPen(QPen(ink, 1.5));
    // Without this the outer frame, painted last, would fill over the page.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2.5, 1, 17, 19.5));
}

// The order matters: the body covers the lower edge of the upper sheet, and the lower sheet then
// covers part of the body.
void drawPrinter(QPainter &p, const QColor &ink)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 2.5, 9, 7));
    p.setBrush(QColor(0xb0, 0xb0, 0xb0));
    p.drawRoundedRect(QRectF(2.5, 8.5, 17, 8), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 13.5, 9, 6));
    p.setBrush(QColor(0x20, 0xc0, 0x20));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(16.5, 11), 1, 1);
}

void drawClose(QPainter &p, const QColor &ink)
{
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(17, 17));
    p.drawLine(QPointF(17, 5), QPointF(5, 17));
}

void drawHelp(QPainter &p, const QColor &ink)
{
    p.setPen(QPen(ink, 1.5));
    p.setBrush(QColor(0xe8, 0xf0, 0xff));
    p.drawEllipse(QPointF(11, 11), 9, 9);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(14);
    font.setBold(true);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(0, 0, Size, Size), Qt::AlignCenter, QStringLiteral("?"));
}

QPixmap drawn(int index, bool highlighted)
{
    QPixmap pixmap(Size, Size);
    // A new pixmap has undefined content, so it must be cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = highlighted ? QColor(0x00, 0x50, 0xc8) : QColor(0x30, 0x30, 0x50);
    const QColor arrow = highlighted ? QColor(0x10, 0x80, 0xff) : QColor(0x20, 0x60, 0xa0);
    const QColor red = highlighted ? QColor(0xf0, 0x20, 0x20) : QColor(0xb0, 0x20, 0x20);
    // Pen and brush for the arrow cases; the other helpers set their own.
    p.setPen(QPen(ink, 1));
    p.setBrush(arrow);
    switch (index) {
    case 0: // first: bar and arrow to the left
        p.fillRect(QRectF(3, 4, 3, 14), arrow);
        p.drawPath(triangle(7, 18));
        break;
    case 1:
        p.drawPath(triangle(5, 16));
        break;
    case 2:
        p.drawPath(triangle(17, 6));
        break;
    case 3:
        p.drawPath(triangle(15, 4));
        p.fillRect(QRectF(16, 4, 3, 14), arrow);
        break;
    case 4:
        drawMagnifier(p, ink, true);
        break;
    case 5:
        drawMagnifier(p, ink, false);
        break;
    case 6:
        drawPage(p, ink);
        break;
    case 7:
        drawPrinter(p, ink);
        break;
    case 8:
        drawClose(p, red);
        break;
    case 9:
        drawHelp(p, ink);
        break;
    default:
        break;
    }
    return pixmap;
}

} // namespace

QIcon previewIcon(int index)
{
    // Yields a null icon and also protects the array access below.
    if (index < 0 || index >= PreviewIconCount)
        return {};
    // Evaluated at the first valid call and then kept, so a later change of theme does not switch
    // between theme icons and painted ones.
    static const bool useTheme = themeComplete();
    if (useTheme)
        return QIcon::fromTheme(QLatin1String(ThemeNames[index]));
    QIcon icon;
    icon.addPixmap(drawn(index, false), QIcon::Normal);
    icon.addPixmap(drawn(index, true), QIcon::Active);
    return icon;
}

} // namespace pricelist
