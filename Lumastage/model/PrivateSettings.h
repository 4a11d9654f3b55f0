// The program's settings store, kept readable and writable by its own user only: it holds the remote PIN.
#pragma once

#include <QString>
#include <memory>

class QSettings;

class PrivateSettings {
public:
    // The default settings store (the file every default-constructed QSettings of the program reads). Its
    // file is made owner-only before anything is written to it, created empty when there is none, and
    // made so again after each automatic write of the returned store. Qt writes the file through a save
    // file that copies the old file's permissions, so other stores over the same file keep them too.
    static std::unique_ptr<QSettings> open();
    // Makes the file owner-only (0600), creating it empty (and its folder) when it does not exist.
    static void restrict(const QString &fileName);
};
