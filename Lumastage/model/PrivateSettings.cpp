#include "PrivateSettings.h"

#include "Log.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

// QSettings writes its pending changes when it receives an update request; the file is restricted again
// right after that write, in case it was replaced or loosened from outside since.
class RestrictAfterSync : public QObject {
public:
    explicit RestrictAfterSync(QSettings *settings) : QObject(settings), m_settings(settings) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_settings || event->type() != QEvent::UpdateRequest)
            return false;
        m_settings->sync();
        PrivateSettings::restrict(m_settings->fileName());
        return true;
    }

private:
    QSettings *m_settings = nullptr;
};

} // namespace

std::unique_ptr<QSettings> PrivateSettings::open()
{
    auto settings = std::make_unique<QSettings>();
    restrict(settings->fileName());
    settings->installEventFilter(new RestrictAfterSync(settings.get()));
    return settings;
}

void PrivateSettings::restrict(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.exists()) {
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        // Created owner-only at once: there is no moment at which others could open it.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
            file.close();
    }
    if (!file.setPermissions(ownerOnly))
        logLine(QStringLiteral("Settings: the settings file could not be made private: ") +
                file.errorString());
}
