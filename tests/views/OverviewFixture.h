// The real engine on a test clock with its hub linked to a loopback playout server, and the overview on top.
#pragma once

#include "../engine/EngineFixture.h"
#include "views/cuelist/MediaItemControlRow.h"
#include "views/cuelist/OverviewCueRow.h"
#include "views/cuelist/OverviewListView.h"
#include "views/cuelist/ShowOverviewView.h"
#include "views/style/NamedColor.h"

#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>

class OverviewFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        view = std::make_unique<ShowOverviewView>(model.get());
        view->resize(900, 600);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    void TearDown() override { view.reset(); }

    // Talk cues C0..C(n-1) of 60 s each.
    QList<Cue> talkCues(int count)
    {
        QList<Cue> cues;
        for (int i = 0; i < count; ++i) {
            Cue cue = makeCue(QStringLiteral("C%1").arg(i), CueType::talk);
            cue.duration = 60;
            cues.append(cue);
        }
        return cues;
    }

    // The list's viewport, where the rows are painted and clicked.
    QWidget *listViewport() const { return view->list()->viewport(); }
    // The middle of a part of the cue's row, in the viewport.
    QPoint linePoint(const QUuid &cueID) const { return view->list()->rowGeometry(cueID).line.center(); }
    QPoint headerPoint(const QUuid &cueID) const { return view->list()->rowGeometry(cueID).header.center(); }
    void clickLine(const QUuid &cueID, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(listViewport(), Qt::LeftButton, modifiers, linePoint(cueID));
    }

    QStringList titles() const
    {
        QStringList list;
        for (const Cue &cue : model->cues())
            list.append(cue.title);
        return list;
    }

    std::unique_ptr<ShowOverviewView> view;
};
