// The main window's rows in a window of their own, over the engine fixture: the real engine on a test clock,
// its hub linked to a loopback playout server.
#pragma once

#include "../engine/EngineFixture.h"
#include "model/AppLanguage.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

inline Cue rowsCue(const QString &title, const QString &mediaName = {}, double durationSeconds = 0)
{
    Cue cue;
    cue.title = title;
    cue.cueType = CueType::instart;
    cue.mediaName = mediaName;
    cue.duration = durationSeconds;
    return cue;
}

class RowsFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        AppLanguage::shared().setCurrent(AppLang::nl);
        EngineFixture::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(900, 200);
        windowLayout = new QVBoxLayout(window.get());
    }
    void TearDown() override { AppLanguage::shared().setCurrent(AppLang::nl); }

    void showWindow()
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    std::unique_ptr<QWidget> window;
    QVBoxLayout *windowLayout = nullptr;
};
