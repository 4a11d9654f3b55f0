/*
 * Finds a sound-library function by name. It tries the next definition after the program's first,
 * then libpulse if that library is already loaded.
 */
#include "PulseAudioLibrary.h"

#include "Log.h"

#include <QString>
#include <dlfcn.h>

void *pulseAudioLibraryFunction(const char *name)
{
    void *function = dlsym(RTLD_NEXT, name);
    if (!function) {
        // RTLD_NOLOAD only finds a library already in the process; dlclose drops just the
        // reference taken here.
        if (void *library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_NOLOAD)) {
            function = dlsym(library, name);
            dlclose(library);
        }
    }
    if (!function)
        logLine(QStringLiteral("Geluid: %1 niet gevonden in de geluidsbibliotheek").arg(QLatin1String(name)));
    return function;
}
