#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace app {

// The info window: the start-up splash, and the "&Info" box of the help menu. The purpose of
// this class is one form for both; as the splash its button stays hidden and it cannot be closed
// by the user.
class TFinfo : public QDialog
{
    Q_OBJECT
public:
    explicit TFinfo(QWidget *parent = nullptr);

    // Turns the splash into the info box: no start text, the "OK" button shown.
    void makeInfoBox();

    // Bottom right of the screen, 30 pixels in from both edges.
    static QPoint placement(const QSize &screen, const QSize &outerSize);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void placeOnScreen();

    QLabel *m_revision = nullptr;
    QLabel *m_starttext = nullptr;
    QPushButton *m_button1 = nullptr;
};

} // namespace app
