/*
 * Makes INI the default format and points its user scope at the temporary folder, so any QSettings
 * built from the organization and application names opens this folder's file.
 */
#include "TempSettings.h"

#include <QCoreApplication>

TempSettings::TempSettings()
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    m_settings = reopen();
}

TempSettings::~TempSettings()
{
    m_settings.reset();
}

std::unique_ptr<QSettings> TempSettings::reopen() const
{
    // The same file that a default-constructed QSettings opens while this store lives.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QCoreApplication::organizationName(),
                                       QCoreApplication::applicationName());
}
