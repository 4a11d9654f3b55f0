// Finds the sound library's own function behind one that the program defines ahead of it.
#pragma once

// The program works around some faults of Qt's PulseAudio code by defining a few of the sound library's
// functions itself (the PulseAudio*Guard and PulseAudioContextLock files); each passes its calls on to the
// library's own function found here: the next definition after the program's, or, for a sound library loaded
// with local symbols only (by a plug-in), the one that library itself holds. A function found nowhere is
// logged once per caller and comes back null: the caller then passes nothing on.
void *pulseAudioLibraryFunction(const char *name);

template <typename Function> Function pulseAudioLibraryFunction(const char *name)
{
    return reinterpret_cast<Function>(pulseAudioLibraryFunction(name));
}
