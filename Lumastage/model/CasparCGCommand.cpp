/*
 * Example: channel 1, layer 10 gives PLAY 1-10 and the quoted name.
 */
#include "CasparCGCommand.h"

#include "TextRendering.h"

QString CasparCGCommand::amcpString() const
{
    return QStringLiteral("PLAY %1-%2 ").arg(channel).arg(layer) + amcpQuoted(mediaName);
}
