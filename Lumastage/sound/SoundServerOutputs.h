// Qt Multimedia's sound outputs and sinks, served by the program's own link to the sound server.
#pragma once

// Qt 6.4's own PulseAudio code could not be made to hold while a show runs: it makes one engine for the lists
// of outputs and another for the sinks, each on whichever thread first asks, and each frees its connection
// and main loop the moment the server fails, while the media backend's sound threads (which have no event
// loop, so never hear of it) still write under that loop's lock: the program crashed or aborted when the
// server died around a Reconnect or under two outputs. Its open of a sink waits without a bound for a server
// that hangs, and its engine retries the server every 3 s on the thread that listed the outputs (the main
// thread), up to 30 s at a time. A sink that lost its server was never heard again.
//
// So the program hands Qt a sound system of its own (QPlatformMediaDevices::setDevices, see
// QtMultimediaPlatform64.h), before anything in the process asks Qt for sound: the lists of outputs and every
// sink (the media backend's and any QAudioSink) are served by SoundServerLink, one connection and one main
// loop for the program's life, whose calls never wait for the server. The library is linked into every
// executable that links lumastage_sound, and installs itself as it is loaded (CMakeLists.txt beside this
// file).

#include <QAudioDevice>
#include <QByteArray>

// Whether the program's own sound system serves Qt Multimedia (false: Qt's own, on a Qt other than 6.4).
bool soundServerOutputsInstalled();

// The sound server's output of that name as a Qt device, whether the server lists it now or not: a sink made
// for it (QAudioOutput, QAudioSink, the media backend's) plays there once it is listed and nowhere, at the
// pace of playing, while it is not. Qt itself takes any device it is given as it is, but puts the first
// listed output in the place of a null one, and makes no sink at all while the list is empty. An empty name
// is the server's default output, followed as it changes. A null device while the program's own sound system
// does not serve.
QAudioDevice soundServerOutput(const QByteArray &name);
