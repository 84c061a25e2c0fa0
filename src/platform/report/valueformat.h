#pragma once

#include <QFont>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace report {

// Formats a number with a mask in the manner of the old platform: "#,##0.00" groups thousands
// and gives two decimals; '0' after the point is a fixed digit, '#' an optional one. An empty
// mask gives the general format (no grouping, as many decimals as the value needs).
QString formatNumber(double value, const QString &mask, const QLocale &locale = QLocale());

// The printed text of a field value: text as stored, null as empty; numbers through the mask,
// and a null number (or any null under a mask) as 0.
QString displayText(const QVariant &value, const QString &mask, const QLocale &locale = QLocale());

// Text measured as printed: widths and line height in millimetres, independent of the screen.
double textWidthMm(const QString &text, const QFont &font);
double lineHeightMm(const QFont &font);
double ascentMm(const QFont &font); // from the top of a line to its baseline

// The part of a text that fits a box of the given size: broken at word boundaries into lines,
// only whole lines that fit the height kept (at least the first); a single word wider than the
// box is cut to what fits.
QString fitText(const QString &text, const QFont &font, double widthMm, double heightMm);

} // namespace report
