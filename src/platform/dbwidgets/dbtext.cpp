#include "platform/dbwidgets/dbtext.h"

namespace platform::dbwidgets {

DBText::DBText(QWidget *parent) : QLabel(parent), m_link(new FieldLink(this))
{
    // Field values are plain text, never markup.
    setTextFormat(Qt::PlainText);
    m_link->onDataChange = [this] { reload(); };
}

void DBText::reload()
{
    setText(m_link->text());
}

} // namespace platform::dbwidgets
