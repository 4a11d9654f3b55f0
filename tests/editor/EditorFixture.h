// The real engine and hub on a loopback playout server, and the cue editor's form bound to one cue of the
// show.
#pragma once

#include "../engine/EngineFixture.h"
#include "views/editor/CueBinding.h"
#include "views/editor/CueDetailView.h"

#include <QApplication>
#include <memory>

class EditorFixture : public EngineFixture {
protected:
    // Puts the cue into the show (after any already there) and opens a form on it.
    CueDetailView &openForm(const Cue &cue)
    {
        QList<Cue> cues = model->cues();
        cues.append(cue);
        model->setCues(cues);
        form = std::make_unique<CueDetailView>(CueBinding(model.get(), cue.id), &hub(), droppedFiles(),
                                               nullptr, nullptr);
        form->resize(680, 900);
        return *form;
    }

    // The show's cue with the id.
    Cue showCue(const QUuid &id) const { return CueBinding(model.get(), id).read(); }

    // Records what the form hands on as dropped files.
    CueDetailView::FileDropAction droppedFiles()
    {
        return [this](const QList<QUrl> &urls) { dropped.append(urls); };
    }

    QList<QList<QUrl>> dropped;
    std::unique_ptr<CueDetailView> form;
};
