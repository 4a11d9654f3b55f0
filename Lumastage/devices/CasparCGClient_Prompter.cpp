// The hub's prompter share: scripts to the connected MOS prompters.
#include "CasparCGClient.h"

// No prompter links exist yet, so no prompter is connected.
void CasparCGClient::sendPrompterScript(const Cue &, qint64) {}
