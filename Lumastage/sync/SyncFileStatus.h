// One row of the media sync list: a media file, the device that should hold it, and where it stands.
#pragma once

#include <QString>
#include <QUrl>
#include <QUuid>

struct SyncFileStatus {
    // Where the file stands; the case decides, the payload belongs to copying and failed only.
    struct SyncState {
        enum class Case { copying, failed, missing, done, alreadyPresent };

        Case kind = Case::missing;
        // Fraction copied, 0 to 1 (copying).
        double progress = 0;
        // Dutch text shown in the list (failed).
        QString failureText;

        static SyncState copying(double progress) { return {Case::copying, progress, {}}; }
        static SyncState failed(const QString &text) { return {Case::failed, 0, text}; }
        static SyncState missing() { return {Case::missing, 0, {}}; }
        static SyncState done() { return {Case::done, 0, {}}; }
        static SyncState alreadyPresent() { return {Case::alreadyPresent, 0, {}}; }
    };

    // Every row built gets a new id; the row keeps it while its state changes.
    QUuid id = QUuid::createUuid();
    QString fileName;
    // A local file, or (for a file found on a share by a scan) its smb:// address without credentials.
    QUrl sourceURL;
    QUuid deviceID;
    QString deviceName;
    SyncState state;
};

using SyncState = SyncFileStatus::SyncState;
