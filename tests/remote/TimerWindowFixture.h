// A show model on a test clock for the timer window tests, with cue builders and picture helpers.
#pragma once

#include "../engine/EngineTime.h"
#include "engine/CueListViewModel.h"
#include "remote/TimerWindowView.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"
#include "support/TestClock.h"
#include "support/TimerScaleGuard.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

inline Cue timedCue(const QString &title, double durationSeconds)
{
    Cue cue;
    cue.title = title;
    cue.cueType = CueType::talk;
    cue.duration = durationSeconds;
    return cue;
}

class TimerWindowFixture : public ::testing::Test {
protected:
    void SetUp() override { model = std::make_unique<CueListViewModel>(settings.settings(), &clock); }
    // GoogleTest reports on standard output too, which the capture holds.
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << capture.text().toStdString();
    }

    // Both clocks move on; when a cue runs, waits until the engine has read the new time.
    void advanceSeconds(double seconds) { advanceEngineTime(clock, *model, seconds); }

    // The first cue of a show of one cue of that length, run until the engine shows the elapsed time.
    void runCue(double durationSeconds, double elapsedSeconds,
                const QString &title = QStringLiteral("Keynote"))
    {
        model->setCues({timedCue(title, durationSeconds), timedCue(QStringLiteral("Next"), 30)});
        model->go();
        advanceSeconds(elapsedSeconds);
        ASSERT_DOUBLE_EQ(model->elapsedTime(), elapsedSeconds);
    }

    // Moves the wall clock so that local time shows the given time of day today.
    void setLocalTimeOfDay(const QTime &time)
    {
        const QDateTime local = clock.wallNow().toLocalTime();
        const QDateTime target(local.date(), time, Qt::LocalTime);
        clock.shiftWallClockMs(local.msecsTo(target));
    }

    std::unique_ptr<TimerWindowView> makeView(TimerDisplayMode mode = TimerDisplayMode::broadcastClock)
    {
        return std::make_unique<TimerWindowView>(model.get(), &clock, mode);
    }

    // The view drawn at a size; kept as a PNG when LUMASTAGE_TIMER_GRABS names a folder, for a person to
    // look at.
    QImage grab(TimerWindowView &view, const QSize &size, const QString &name)
    {
        view.resize(size);
        QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString folder = qEnvironmentVariable("LUMASTAGE_TIMER_GRABS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(QDir(folder).filePath(
                QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
        }
        return image;
    }

    // Timers of seconds run in hundredths; the figures follow the test clock.
    TimerScaleGuard scale{0.01};
    StdoutCapture capture;
    TempSettings settings;
    TestClock clock;
    std::unique_ptr<CueListViewModel> model;
};

// Pixels of the colour's hue (whatever its brightness over black), in a region of the picture.
inline QRect boundsOfColour(const QImage &image, const QRect &region, const QColor &colour, int minimum = 40)
{
    QRect bounds;
    const QRect area = region.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int strongest = std::max({pixel.red(), pixel.green(), pixel.blue()});
            if (strongest < minimum)
                continue;
            // Over black, a dimmed pixel keeps the ratios of its channels.
            const double scale = double(strongest) / std::max({colour.red(), colour.green(), colour.blue()});
            const double tolerance = std::max(6.0, 0.2 * strongest);
            if (std::abs(pixel.red() - colour.red() * scale) < tolerance &&
                std::abs(pixel.green() - colour.green() * scale) < tolerance &&
                std::abs(pixel.blue() - colour.blue() * scale) < tolerance)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// True when a pixel brighter than black lies on the rectangle's outermost rows or columns: something drawn
// there ran into the edge and was cut.
inline bool touchesEdge(const QImage &image, const QRect &area)
{
    auto lit = [&](int x, int y) {
        const QColor pixel = image.pixelColor(x, y);
        return std::max({pixel.red(), pixel.green(), pixel.blue()}) > 24;
    };
    for (int x = area.left(); x <= area.right(); ++x) {
        if (lit(x, area.top()) || lit(x, area.bottom()))
            return true;
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        if (lit(area.left(), y) || lit(area.right(), y))
            return true;
    }
    return false;
}
