#pragma once

// Counting paint events, for the cases that check what a change repaints. Header only.

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QWidget>

namespace testsupport {

// Counts the paint events of the widgets it watches, each with the widgets inside it (a combo
// box's line edit); a widget counts what it and its insides received.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(const QList<QWidget *> &widgets)
    {
        for (QWidget *widget : widgets) {
            watch(widget, widget);
            for (QWidget *inside : widget->findChildren<QWidget *>())
                watch(inside, widget);
        }
    }
    explicit PaintCounter(QWidget *widget) : PaintCounter(QList<QWidget *>{widget}) {}

    int count(QWidget *widget) const { return m_counts.value(widget); }
    // The first widget's count, for a counter that watches one.
    int count() const { return m_first ? count(m_first) : 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_counts[m_owner.value(watched)];
        return false;
    }

private:
    void watch(QWidget *widget, QWidget *owner)
    {
        if (!m_first)
            m_first = owner;
        m_owner.insert(widget, owner);
        widget->installEventFilter(this);
    }

    QWidget *m_first = nullptr;
    QHash<QObject *, QWidget *> m_owner;
    QHash<QWidget *, int> m_counts;
};

} // namespace testsupport
