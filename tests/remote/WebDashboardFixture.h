// A running HTTP server on a loopback port over a show model whose hub is linked to a loopback playout
// server, and a raw HTTP client that sends exact bytes and reads the reply until the server closes.
#pragma once

#include "engine/EngineFixture.h"
#include "remote/WebDashboardServer.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <functional>
#include <iostream>
#include <memory>

struct HttpReply {
    QByteArray raw;
    bool closed = false;

    QByteArray head() const { return raw.left(raw.indexOf("\r\n\r\n") + 4); }
    QByteArray body() const { return raw.mid(raw.indexOf("\r\n\r\n") + 4); }
    QString statusLine() const { return QString::fromUtf8(raw.left(raw.indexOf("\r\n"))); }
    QJsonObject json() const { return QJsonDocument::fromJson(body()).object(); }
};

class WebDashboardFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        startServer(model.get());
    }

    // Failure messages go to the captured standard output; show them.
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << capture.text().toStdString();
    }

    void startServer(CueListViewModel *viewModel)
    {
        web = std::make_unique<WebDashboardServer>(settings.settings(), &clock);
        web->setListenAddress(QHostAddress::LocalHost);
        web->setPort(0);
        web->loadSettings();
        web->start(viewModel);
        ASSERT_TRUE(web->isRunning());
    }

    // A connected client; from picks the client's own loopback address (127.0.0.2 is another client).
    std::unique_ptr<QTcpSocket> connectFrom(const QHostAddress &from = QHostAddress::LocalHost)
    {
        // The server publishes the status and the pages on the next turn of this thread's event loop after
        // a change: let that turn come before a request goes out.
        QCoreApplication::sendPostedEvents();
        auto socket = std::make_unique<QTcpSocket>();
        EXPECT_TRUE(socket->bind(from));
        socket->connectToHost(QHostAddress::LocalHost, web->listeningPort());
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; }, 5000));
        return socket;
    }

    // Collects everything until the server closes.
    static HttpReply readReply(QTcpSocket &socket, int timeoutMs = 5000)
    {
        HttpReply reply;
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { reply.raw += socket.readAll(); });
        reply.closed =
            QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
        reply.raw += socket.readAll();
        QObject::disconnect(&socket, &QTcpSocket::readyRead, nullptr, nullptr);
        return reply;
    }

    // Sends each chunk as its own write (gapMs apart) and collects everything until the server closes.
    HttpReply send(const QList<QByteArray> &chunks, int gapMs = 20, int timeoutMs = 5000,
                   const QHostAddress &from = QHostAddress::LocalHost)
    {
        const std::unique_ptr<QTcpSocket> socket = connectFrom(from);
        for (qsizetype i = 0; i < chunks.size(); ++i) {
            if (i > 0)
                QTest::qWait(gapMs);
            socket->write(chunks.at(i));
            socket->flush();
        }
        return readReply(*socket, timeoutMs);
    }

    static QByteArray request(const QString &target, const QByteArray &extraHeaders = {})
    {
        return "GET " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
    }
    HttpReply get(const QString &target, const QByteArray &extraHeaders = {},
                  const QHostAddress &from = QHostAddress::LocalHost)
    {
        return send({request(target, extraHeaders)}, 20, 5000, from);
    }
    // With the default PIN in its header, as a button controller sends it.
    HttpReply control(const QString &target, const QHostAddress &from = QHostAddress::LocalHost)
    {
        return get(target, "X-Remote-PIN: 7093\r\n", from);
    }

    void setCues(int count)
    {
        QList<Cue> cues;
        for (int i = 0; i < count; ++i)
            cues.append(
                makeCue(QStringLiteral("Cue %1").arg(i), CueType::instart, QStringLiteral("clip%1").arg(i)));
        model->setCues(cues);
    }

    // A show with more text than the server writes in place, so its status cue list is written on the pool.
    void setLongCues(const QString &titlePrefix)
    {
        QList<Cue> cues = model->cues();
        if (cues.size() != 64) {
            setCues(64);
            cues = model->cues();
        }
        qsizetype bytes = 0;
        for (qsizetype i = 0; i < cues.size(); ++i) {
            cues[i].title = titlePrefix + QString::number(i);
            cues[i].notes = QStringLiteral("Camera \"%1\" op de tafel.\n").arg(i).repeated(700);
            cues[i].duration = 60;
            bytes += cues[i].notes.size();
        }
        ASSERT_GT(bytes, WebDashboardServer::statusCueListInPlaceBytes);
        model->setCues(cues);
    }

    // What the status document says of each cue.
    static QStringList states(const QJsonObject &status) { return cueValues(status, "state"); }
    static QStringList titles(const QJsonObject &status) { return cueValues(status, "title"); }
    static QStringList cueValues(const QJsonObject &status, const char *key)
    {
        QStringList found;
        for (const QJsonValue &cue : status.value("cues").toArray())
            found.append(cue.toObject().value(QLatin1String(key)).toString());
        return found;
    }

    // The states of the show that the status document is checked in, each set up from the one before: every
    // kind of member the live part writes, texts that need escaping, and a long show whose cue list is
    // written on the pool.
    struct ShowState {
        const char *name;
        std::function<void()> prepare;
    };
    QList<ShowState> statusShowStates()
    {
        const QDateTime now = clock.wallNow();
        return {
            {"idle, texts that need escaping",
             [this] {
                 setCues(3);
                 QList<Cue> cues = model->cues();
                 cues[0].title = QStringLiteral("Tafel \"één\" \\ \u00e9\U0001F3A4");
                 cues[1].notes = QStringLiteral("regel 1\nregel 2\t\u0001");
                 cues[2].duration = 12.5;
                 model->setCues(cues);
                 model->setShowName(QStringLiteral("Show \"Avond\""));
             }},
            {"cue 1 running at 12.25 s",
             [this] {
                 QList<Cue> cues = model->cues();
                 cues[1].duration = 60;
                 model->setCues(cues);
                 model->playCue(1);
                 advanceSeconds(12.25);
             }},
            {"the last cue over time, nothing on standby",
             [this] {
                 model->playCue(2);
                 advanceSeconds(20);
             }},
            {"cue 0 selected, scheduled cues behind and ahead, the show's start scheduled",
             [this, now] {
                 QList<Cue> cues = model->cues();
                 cues[0].scheduledStartTime = now.addSecs(-30);
                 cues[1].scheduledStartTime = now.addMSecs(100040);
                 cues[2].scheduledStartTime = now.addMSecs(100040);
                 model->setCues(cues);
                 model->scheduleShowStart(now.addSecs(125));
                 model->playCue(0);
                 advanceSeconds(3);
             }},
            {"a long show written on the pool, cue 5 running",
             [this, now] {
                 model->resetPlayback();
                 setLongCues(QStringLiteral("Blok "));
                 QList<Cue> cues = model->cues();
                 cues[7].scheduledStartTime = now.addSecs(600);
                 model->setCues(cues);
                 model->playCue(5);
                 advanceSeconds(7.5);
             }},
        };
    }

    // The socket side of the server needs the slower scale: a 5 s request limit becomes 500 ms.
    TimerScaleGuard httpScale{0.1};
    std::unique_ptr<WebDashboardServer> web;
};
