/*
 * Builds the Dutch message for the sync list by putting a fixed prefix per kind in front of the
 * stored text.
 */
#include "SyncError.h"

QString SyncError::description() const
{
    switch (kind) {
    case Kind::noShareConfigured:
        return QStringLiteral("Geen SMB share geconfigureerd voor ") + text;
    case Kind::invalidSharePath:
        return QStringLiteral("Ongeldig SMB pad: ") + text;
    case Kind::mountFailed:
        return QStringLiteral("Mount mislukt: ") + text;
    case Kind::mountTimeout:
        return QStringLiteral("Mount timeout voor ") + text;
    }
    return text;
}
