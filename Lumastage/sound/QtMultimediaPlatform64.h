// The part of Qt 6.4's private multimedia interface through which a program hands Qt its own sound system.
#pragma once

// Qt Multimedia asks one object per process for its sound outputs and for the sink of every sound stream
// (QMediaDevices, QAudioOutput, QAudioSink, and through them the FFmpeg media backend): QPlatformMediaDevices.
// Qt 6.4 exports it with the classes below from libQt6Multimedia for its own plug-ins and tests, but ships no
// header for them. These are their declarations as Qt 6.4.3 has them, and Debian 12's Qt 6.4.2 with the same
// change of QPlatformMediaDevices (upstream ab49644b: default implementations, no videoInputs()) applied
// (qplatformmediadevices_p.h, qaudiosystem_p.h, qaudiodevice_p.h; LGPL-3.0), word for word where the layout is
// concerned: the order and kind of every member and virtual function is the library's ABI. A Qt 6.4 without
// that change has another QPlatformMediaDevices, told apart by its missing default audioOutputs()
// (qtMultimediaPlatformMatches()); Qt 6.5 changed them all. The build uses this file with Qt 6.4 only.
// Nothing here goes through moc: the meta-objects and signals of these classes are the library's own.

#include <QAudio>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSharedData>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) || QT_VERSION < QT_VERSION_CHECK(6, 4, 0)
#error "Qt 6.4's private multimedia declarations used with another Qt"
#endif

class QIODevice;
class QMediaDevices;

class QPlatformAudioSource;

class Q_MULTIMEDIA_EXPORT QPlatformAudioSink : public QObject {
public:
    // Q_OBJECT's declarations, without moc: the library defines them.
    static const QMetaObject staticMetaObject;
    const QMetaObject *metaObject() const override;
    void *qt_metacast(const char *) override;
    int qt_metacall(QMetaObject::Call, int, void **) override;

    QPlatformAudioSink(QObject *parent) : QObject(parent) {}
    virtual void start(QIODevice *device) = 0;
    virtual QIODevice *start() = 0;
    virtual void stop() = 0;
    virtual void reset() = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    virtual qsizetype bytesFree() const = 0;
    virtual void setBufferSize(qsizetype value) = 0;
    virtual qsizetype bufferSize() const = 0;
    virtual qint64 processedUSecs() const = 0;
    virtual QAudio::Error error() const = 0;
    virtual QAudio::State state() const = 0;
    virtual void setFormat(const QAudioFormat &fmt) = 0;
    virtual QAudioFormat format() const = 0;
    virtual void setVolume(qreal) {}
    virtual qreal volume() const { return 1.0; }

    QElapsedTimer elapsedTime;

    // Signals.
    void errorChanged(QAudio::Error error);
    void stateChanged(QAudio::State state);
};

class Q_MULTIMEDIA_EXPORT QPlatformMediaDevices {
public:
    QPlatformMediaDevices();
    virtual ~QPlatformMediaDevices();

    static void setDevices(QPlatformMediaDevices *);
    static QPlatformMediaDevices *instance();

    virtual QList<QAudioDevice> audioInputs() const;
    virtual QList<QAudioDevice> audioOutputs() const;
    virtual QPlatformAudioSource *createAudioSource(const QAudioDevice &, QObject *parent);
    virtual QPlatformAudioSink *createAudioSink(const QAudioDevice &, QObject *parent);

    QPlatformAudioSource *audioInputDevice(const QAudioFormat &format, const QAudioDevice &deviceInfo,
                                           QObject *parent);
    QPlatformAudioSink *audioOutputDevice(const QAudioFormat &format, const QAudioDevice &deviceInfo,
                                          QObject *parent);

    void addMediaDevices(QMediaDevices *m) { m_devices.append(m); }
    void removeMediaDevices(QMediaDevices *m) { m_devices.removeAll(m); }
    QList<QMediaDevices *> allMediaDevices() const { return m_devices; }

    void videoInputsChanged() const;

protected:
    void audioInputsChanged() const;
    void audioOutputsChanged() const;

    QList<QMediaDevices *> m_devices;
};

class Q_MULTIMEDIA_EXPORT QAudioDevicePrivate : public QSharedData {
public:
    QAudioDevicePrivate(const QByteArray &i, QAudioDevice::Mode m) : id(i), mode(m) {}
    virtual ~QAudioDevicePrivate();
    QByteArray id;
    QAudioDevice::Mode mode = QAudioDevice::Output;
    bool isDefault = false;

    QAudioFormat preferredFormat;
    QString description;
    int minimumSampleRate = 0;
    int maximumSampleRate = 0;
    int minimumChannelCount = 0;
    int maximumChannelCount = 0;
    QList<QAudioFormat::SampleFormat> supportedSampleFormats;
    QAudioFormat::ChannelConfig channelConfiguration = QAudioFormat::ChannelConfigUnknown;

    QAudioDevice create() { return QAudioDevice(this); }
};

#include <dlfcn.h>

// Whether the library's QPlatformMediaDevices is the one declared here: a Qt 6.4 at run time (the program may
// meet a newer Qt than it was built with), and of those only the one with the change defines audioOutputs().
inline bool qtMultimediaPlatformMatches()
{
    return qstrncmp(qVersion(), "6.4.", 4) == 0 &&
           dlsym(RTLD_DEFAULT, "_ZNK21QPlatformMediaDevices12audioOutputsEv") != nullptr;
}
