#pragma once

#include <QObject>
#include <QTemporaryDir>

// The mdbtools programs under their limits: a damaged file that makes a program allocate without
// end, a program that stops answering, and one that crashes in the middle of its output. Stand-in
// programs come first on PATH where the real ones would have to misbehave.
class TestMdbTools : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void damagedFileStaysWithinItsMemory();
    void programsRunUnderTheirLimits();
    void stalledProgramIsEnded_data();
    void stalledProgramIsEnded();
    void crashMidStreamIsTheProgramsFailure();

private:
    // Puts a shell script of this name first on PATH.
    void fakeProgram(const QString &name, const QByteArray &script);

    QTemporaryDir m_dir;
    QByteArray m_path;
};
