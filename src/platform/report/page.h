#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace report {

// Represents one thing placed on a page, in millimetres from the paper's top left corner.
// The purpose of this struct is to be painted as it stands on a preview or a printer, and to be
// read back by tests without painting.
struct PlacedItem
{
    enum class Kind
    {
        Text,
        Rule
    };
    Kind kind = Kind::Text;
    QString element; // the element it came from
    QRectF box;      // Text: the element's box; Rule: the filled rectangle of the line
    QString text;    // lines separated by '\n'
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    QColor background; // invalid: transparent
    QColor color = Qt::black;
};

// Represents one laid-out page: its number, its paper and the items placed on it. The purpose
// of this struct is to be the unit a page store hands to previews, printers and tests.
struct Page
{
    int number = 0;
    QSizeF paper; // mm
    QList<PlacedItem> items;

    // The first text item of an element, or nullptr.
    const PlacedItem *text(const QString &element) const;
    QList<const PlacedItem *> texts(const QString &element) const;
};

} // namespace report
