#pragma once

#include <QDialog>

class QToolButton;
class QPushButton;

namespace platform::db {
class RecordSet;
}
namespace platform::dbwidgets {
class DBGrid;
class DBNavigator;
} // namespace platform::dbwidgets

// Represents the window "Anzeigenpreise": the price list to look through, pick from, edit when
// switched on, and print. The purpose of this class is a view on the price table of the data
// module; it holds no data of its own, and the table's current row when it closes is the pick.
class Tfanzeigenpreise : public QDialog
{
    Q_OBJECT

public:
    // The modal results the price pick reads.
    enum ModalResult
    {
        mrOk = 1,
        mrCancel = 2
    };

    // anzpreise: the price table (TDataF's Anzpreise), left where its cursor stands.
    explicit Tfanzeigenpreise(platform::db::RecordSet *anzpreise, QWidget *owner = nullptr);

    platform::dbwidgets::DBGrid *tab = nullptr;
    platform::dbwidgets::DBNavigator *DBNavigator = nullptr;
    QToolButton *editbt = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

public slots:
    void reject() override;

private:
    void editbtClick();
    void SpeedButton1Click();
    // The price list as the report prints it: read through a table object of its own.
    void printPriceList();

    platform::db::RecordSet *m_anzpreise;
};
