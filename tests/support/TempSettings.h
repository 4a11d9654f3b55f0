// A settings store in a temporary folder; while it lives, default-constructed QSettings use it too.
#pragma once

#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class TempSettings {
public:
    TempSettings();
    ~TempSettings();

    // The store the program's objects are given.
    QSettings *settings() const { return m_settings.get(); }
    QString directory() const { return m_dir.path(); }
    // A second store over the same file, as a later run of the program would open it.
    std::unique_ptr<QSettings> reopen() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
};
