// The program's one link to the sound server: its list of outputs, and every stream of sound the program
// plays.
#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// A sound output as the sound server lists it.
struct SoundOutput {
    // The server's name of the output: the id of the output's QAudioDevice, and what a device record keeps.
    QByteArray name;
    QString description;
    bool isDefault = false;

    friend bool operator==(const SoundOutput &, const SoundOutput &) = default;
};

class SoundServerLinkPrivate;

// One stream of sound to one output. Its writer (any thread: the media backend writes from a sound thread of
// its own) is never held up by the sound server: while the server is away, does not answer, has not made the
// stream yet or lacks the output, what is written goes nowhere at the pace it would have been played, so a
// player's clock runs on; once the server (or the output) is back the stream is made again on the same output
// and is heard from there on. A stream is heard on its own output or nowhere: never on another one.
class SoundStream {
public:
    ~SoundStream();

    // Takes what the stream can take now, at most length bytes; what it took counts as played once its time
    // has passed.
    qint64 write(const char *data, qint64 length);
    // What a write would take now.
    qint64 bytesFree();
    // How much of the written sound has been heard, in microseconds (SoundStreamClock): never goes back,
    // never past what was written, and runs on while nothing hears the stream.
    qint64 processedUSecs();
    void setVolume(qreal volume);
    // A paused stream takes nothing and its clock stands.
    void setPaused(bool paused);
    const QByteArray &output() const { return m_output; }
    const QAudioFormat &format() const { return m_format; }

private:
    friend class SoundServerLinkPrivate;
    friend class SoundServerLink;
    SoundStream(SoundServerLinkPrivate *link, const QByteArray &output, const QAudioFormat &format,
                qsizetype bufferBytes, bool silence);

    SoundServerLinkPrivate *const m_link;
    const QByteArray m_output;
    const QAudioFormat m_format;
    const qsizetype m_bufferBytes;
    const bool m_silence;
    const quint64 m_id;
    // The rest is the link's, under its loop's lock (SoundServerLink.cpp).
    struct State;
    const std::unique_ptr<State> m_state;
};

// Never destroyed: sound threads of the media backend may still write during the program's static
// destructors. Every call may come from any thread and returns at once: the server is only ever waited for on
// the link's own thread (the sound library's main loop, one for the program's life), never by a caller.
class SoundServerLink {
public:
    // The link, made and started on first use (the program starts it as it starts, so that its outputs are
    // known by the time anything asks).
    static SoundServerLink &instance();
    // Waits up to ms for the outcome of the first connection: the first list of outputs, or the server not
    // reached. True once there is one. Never on the GUI thread, which takes the list as it is.
    bool waitForFirstOutcome(int ms);

    // The outputs as the server last listed them; kept while the server is away (its streams come back to
    // them), empty until the server was first reached.
    QList<SoundOutput> outputs() const;
    bool isConnected() const;
    // Called on the link's own thread whenever the list of outputs changes; it must return at once.
    void setOutputsObserver(std::function<void()> observer);

    // A stream of sound in that format to the named output (empty: the server's default output, followed
    // when it changes), which keeps bufferBytes of sound ahead (0: 100 ms). Its channels are heard where the
    // format's channel configuration places them (or the usual places for their count).
    std::shared_ptr<SoundStream> openStream(const QByteArray &output, const QAudioFormat &format,
                                            qsizetype bufferBytes = 0);
    // A stream of silence that keeps the output running (sound servers suspend idle outputs, and the first
    // sound on an output that woke up comes late and stutters).
    std::shared_ptr<SoundStream> openSilence(const QByteArray &output);

    static constexpr int firstListBoundMs = 1000;

private:
    SoundServerLink();
    SoundServerLinkPrivate *const d;
};
