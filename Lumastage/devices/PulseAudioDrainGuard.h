// Keeps the sound server's answer to a drain from reaching a Qt sound sink that has been deleted.
#pragma once

#include <QVersionNumber>
#include <cstddef>

// Qt 6.4's PulseAudio sink, through which the FFmpeg media backend plays every file's sound, asks the sound
// server to drain its stream at each underflow (a loaded machine, the end of every file) and names itself as
// the data of the drain's callback. When the player lets go of the file it closes and deletes the sink at
// once, without cancelling that drain: an answer that comes after the deletion called the deleted sink on
// PulseAudio's own thread, which crashed the program (in QPlatformAudioSink::stateChanged) when a local
// output was stopped, given a new file or removed. PulseAudioDrainGuard.cpp defines pa_stream_drain and
// pa_stream_disconnect in the program itself, ahead of the sound library's own: a drain's callback is held
// back once its stream has been disconnected. Qt calls both under the sound library's main-loop lock, in
// which the callback runs as well, so a disconnect always comes before any late answer is handed on. Both
// symbols are linked in and exported by name (Lumastage/devices/CMakeLists.txt).
//
// Qt 6.5.1 mended the same race in its sink; there the guard steps aside, since it would keep the callback's
// data from a sink that now frees it in the callback. The guard goes once the project's Qt floor is 6.5.1.

// Whether the guard is in force on a Qt of that version.
bool pulseAudioDrainGuardNeeded(const QVersionNumber &qtVersion);
// Drains of streams still connected whose answer has not come yet (the guard's only state).
std::size_t pendingPulseAudioDrains();
