#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A throwaway home folder, with or without a documents folder, for the life of the object:
// where files that the programs suggest to the user land.
class TempHome
{
public:
    explicit TempHome(bool documents = true)
        : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", m_dir.path().toLocal8Bit());
        // No user-dirs.dirs there: the documents folder is ~/Documents.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral(".config")).toLocal8Bit());
        if (documents)
            QDir(m_dir.path()).mkdir(QStringLiteral("Documents"));
    }
    ~TempHome()
    {
        qputenv("HOME", m_home);
        if (m_config.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_config);
    }
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString path(const QString &relative = {}) const
    {
        return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
    }
    QString documents(const QString &file) const
    {
        return m_dir.filePath(QStringLiteral("Documents/") + file);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_home;
    QByteArray m_config;
};

} // namespace testsupport
