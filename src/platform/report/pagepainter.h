#pragma once

#include <QPointF>

class QPainter;

namespace report {

struct Page;

// Paints a page's items in device units: origin is where the paper's top left corner lies,
// pxPerMm the device pixels per millimetre. Fonts are sized for the device here, never through
// a painter scale (which would scale point-sized fonts a second time).
void paintPage(QPainter &painter, const Page &page, double pxPerMm, QPointF origin = {});

} // namespace report
