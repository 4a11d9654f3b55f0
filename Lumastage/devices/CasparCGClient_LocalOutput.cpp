// The hub's routing of cues and media items to the local output windows.
#include "CasparCGClient.h"

// No output windows exist yet: every local-output operation plays nothing.
void CasparCGClient::playCueOnLocalOutput(const Cue &) {}
void CasparCGClient::stopCueOnLocalOutput(const Cue &) {}
void CasparCGClient::playMediaItemOnLocalOutput(const MediaItem &) {}
void CasparCGClient::stopMediaItemOnLocalOutput(const MediaItem &) {}
