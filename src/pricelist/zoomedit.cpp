#include "pricelist/zoomedit.h"

#include <QLineEdit>

namespace pricelist {

namespace {
bool isWholeNumber(const QString &text, int *value = nullptr)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok && value)
        *value = v;
    return ok;
}
} // namespace

ZoomEdit::ZoomEdit(QWidget *parent) : QSpinBox(parent)
{
    setRange(0, 300);
    setSingleStep(5);
    setValue(100);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    m_lastText = lineEdit()->text();
    // Typing reaches us through the line edit; setValue() writes it with signals blocked and
    // reports through the spin box's own signal instead.
    connect(lineEdit(), &QLineEdit::textChanged, this, &ZoomEdit::noteText);
    connect(this, &QSpinBox::textChanged, this, &ZoomEdit::noteText);
}

void ZoomEdit::noteText()
{
    const QString text = lineEdit()->text();
    if (text == m_lastText)
        return;
    m_lastText = text;
    emit changed();
}

void ZoomEdit::setValue(int value)
{
    QSpinBox::setValue(value);
    noteText();
}

QString ZoomEdit::fieldText() const
{
    return lineEdit()->text();
}

int ZoomEdit::fieldValue() const
{
    int value = 0;
    return isWholeNumber(lineEdit()->text(), &value) ? value : 0;
}

QValidator::State ZoomEdit::validate(QString &input, int &pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    // A number outside the range may stand while typing; leaving the field corrects it.
    if (state == QValidator::Invalid && isWholeNumber(input))
        return QValidator::Intermediate;
    return state;
}

void ZoomEdit::fixup(QString &input) const
{
    int value = 0;
    isWholeNumber(input, &value);
    input = QString::number(std::clamp(value, minimum(), maximum()));
}

} // namespace pricelist
