// Keeps the sound server's answer to a drain from reaching a Qt sound sink that has been deleted.
#pragma once

// Qt 6.4's PulseAudio sink, through which the FFmpeg media backend plays every file's sound, asks the sound
// server to drain its stream at each underflow (a loaded machine, the end of every file) and names itself as
// the data of the drain's callback. When the player lets go of the file it closes and deletes the sink at
// once, without cancelling that drain: an answer that comes after the deletion called the deleted sink on
// PulseAudio's own thread, which crashed the program (in QPlatformAudioSink::stateChanged) when a local
// output was stopped, given a new file or removed. This file defines pa_stream_drain and
// pa_stream_disconnect in the program itself, ahead of the sound library's own: a drain's callback is held
// back once its stream has been disconnected. Qt calls both under the sound library's main-loop lock, in
// which the callback runs as well, so a disconnect always comes before any late answer is handed on.
//
// Does nothing but link the guard into the program: the local output window calls it.
void linkPulseAudioDrainGuard();
