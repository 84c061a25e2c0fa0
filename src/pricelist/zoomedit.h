#pragma once

#include <QSpinBox>

namespace pricelist {

// Represents the preview window's zoom field: a spin field whose every change of the text shown
// is an event, also while the text is not a number yet. The purpose of this class is the old
// field's rules: text that is not a whole number reads as 0, a value typed outside the range is
// brought into it when the field loses the focus.
class ZoomEdit : public QSpinBox
{
    Q_OBJECT

public:
    explicit ZoomEdit(QWidget *parent = nullptr);

    // Writes a value (brought into 0 to 300). Hides QSpinBox::setValue: when the value is the
    // one held but the text shown differs (cleared or typed out of range), the spin box rewrites
    // the text silently; that is a change of the text shown too.
    void setValue(int value);

    // The number shown, or 0 for an empty or unreadable text.
    int fieldValue() const;
    QString fieldText() const;

signals:
    void changed();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    void noteText();
    QString m_lastText;
};

} // namespace pricelist
