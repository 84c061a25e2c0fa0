#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A throwaway office folder that the program folder points at for the life of the object.
class TempOffice
{
public:
    TempOffice();
    ~TempOffice();
    QString path(const QString &relative = {}) const;
    // Writes raw bytes (the tests decide the encoding and line ends).
    void write(const QString &relative, const QByteArray &bytes) const;
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
