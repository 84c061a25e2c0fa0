/*
 * Declares a Qt Test class that drives one admin::TForm1 per test, built from ini text by
 * makeForm(). Qt Test calls init() before and cleanup() after each test slot, once for each data
 * row, and takes the rows from the slot of the same name ending in _data. The slots share the
 * folder, the answers and the form held below.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <memory>

class AdminAnswers;
class QPlainTextEdit;
class QTabBar;
namespace admin {
class TForm1;
}

// The window of velmaroadmin, driven through its real controls: categories, tabs, the editor,
// "Speichern" and closing, with every message box answered in advance.
class TestTForm1 : public QObject
{
    Q_OBJECT

public:
    TestTForm1();
    // Must be defined where AdminAnswers and admin::TForm1 are complete types, because unique_ptr
    // cannot delete a type that is only forward-declared.
    ~TestTForm1() override;

private slots:
    void init();
    void cleanup();

    void startState();
    void placementCountsTheFrame_data();
    void placementCountsTheFrame();
    void entriesGiveTabs_data();
    void entriesGiveTabs();
    void categoryWithoutEntries();
    void switchTabWithoutEditAsksNothing();
    void editThenSwitch_data();
    void editThenSwitch();
    void saveTwiceAsksOnce_data();
    void saveTwiceAsksOnce();
    void closeWithChangesAsksOnce_data();
    void closeWithChangesAsksOnce();
    void savedWithCrLf_data();
    void savedWithCrLf();
    void sameCategoryAgainLoadsNothing();
    void everySwitchReadsFromDisk();
    void failedSave_data();
    void failedSave();
    void unmappableCharacters_data();
    void unmappableCharacters();
    void unreadableFileGetsNoOtherText_data();
    void unreadableFileGetsNoOtherText();
    void longLineScrollsSideways();
    void tooLargeFileIsNotLoaded();
    void demoOffice();
    void realMessageBox_data();
    void realMessageBox();
    void tabOrder_data();
    void tabOrder();
    void arrowKeysChooseCategories();
    void saveByKeyboard_data();
    void saveByKeyboard();
    void qtTextsAreGerman();

private:
    QString file(const QString &name) const;
    void makeForm(const QByteArray &ini);
    void chooseCategory(int index);
    void chooseTab(int index);
    void typeAtStart(const QString &text);
    QTabBar *control() const;
    QPlainTextEdit *memo() const;

    // Members are destroyed in reverse order, so the form goes before the answers and the folder
    // declared above it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AdminAnswers> m_answers;
    std::unique_ptr<admin::TForm1> m_form;
};
