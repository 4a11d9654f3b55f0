// The form's binding, the sections it shows per cue type, and the operations its sections share.
#include "EditorFixture.h"
#include "views/editor/CountdownSection.h"
#include "views/editor/CueTypeSection.h"
#include "views/editor/DeviceCommandsSection.h"
#include "views/editor/DurationSection.h"
#include "views/editor/InstartVideoSection.h"
#include "views/editor/MediaItemsSection.h"
#include "views/editor/NotesSection.h"
#include "views/editor/PlaylistDefaultDeviceSection.h"
#include "views/editor/PlaylistSection.h"
#include "views/editor/PreloadSection.h"
#include "views/editor/PrompterScriptSection.h"
#include "views/editor/ScheduledStartSection.h"
#include "views/editor/TitleSection.h"

namespace {

class CueDetailViewTest : public EditorFixture {};

// The sections shown, in form order, by their class names.
QStringList shownSections(const CueDetailView &form)
{
    QStringList names;
    // Names come from each section's meta-object, so a section class without its own Q_OBJECT
    // would show up under its base class's name.
    for (EditorSection *section : form.sections()) {
        if (!section->isHidden())
            names.append(QString::fromLatin1(section->metaObject()->className()));
    }
    return names;
}

// Every cue type shows the same four sections first and the same four last, with its own sections
// in between. The form is opened once and only the cue's type changes, so this also checks that
// the sections follow a type change without reopening the form.
TEST_F(CueDetailViewTest, SectionsFollowTheCueTypeInTheirFixedOrder)
{
    const QStringList common{QStringLiteral("TitleSection"), QStringLiteral("CueTypeSection"),
                             QStringLiteral("DurationSection"), QStringLiteral("ScheduledStartSection")};
    const QStringList tail{QStringLiteral("PreloadSection"), QStringLiteral("DeviceCommandsSection"),
                           QStringLiteral("PrompterScriptSection"), QStringLiteral("NotesSection")};
    const struct {
        CueType type;
        QStringList own;
    } table[] = {
        {CueType::instart, {QStringLiteral("InstartVideoSection")}},
        {CueType::talk, {QStringLiteral("MediaItemsSection")}},
        {CueType::countdown, {QStringLiteral("CountdownSection")}},
        {CueType::playlist,
         {QStringLiteral("PlaylistDefaultDeviceSection"), QStringLiteral("PlaylistSection")}},
    };
    CueDetailView &view = openForm(makeCue(QStringLiteral("A"), CueType::talk));
    for (const auto &row : table) {
        // The type is written through a separate binding on the model, and the open form must
        // follow that outside change.
        CueBinding(model.get(), view.cue().cueID()).update([&](Cue &cue) { cue.cueType = row.type; });
        EXPECT_EQ(shownSections(view), common + row.own + tail) << int(row.type);
    }
}

TEST_F(CueDetailViewTest, BindingReadsThePlaceholderAndDropsWritesOnceTheCueHasGone)
{
    const Cue cue = makeCue(QStringLiteral("Intro"), CueType::instart);
    CueDetailView &view = openForm(cue);
    EXPECT_TRUE(view.cue().update([](Cue &edited) { edited.title = QStringLiteral("Intro 2"); }));
    EXPECT_EQ(showCue(cue.id).title, QStringLiteral("Intro 2"));

    // Deleting row 0 removes the only cue, after which the binding has nothing to read.
    model->deleteCues({0});
    const Cue placeholder = view.cue().read();
    // The binding then reads a placeholder cue: titled "Unknown", of type talk, and with an id
    // different from the deleted cue's.
    EXPECT_EQ(placeholder.title, QStringLiteral("Unknown"));
    EXPECT_EQ(placeholder.cueType, CueType::talk);
    EXPECT_NE(placeholder.id, cue.id);
    // The flag is cleared first, so the check below shows that the refused write does not mark the
    // show as changed.
    model->setHasUnsavedChanges(false);
    EXPECT_FALSE(view.cue().update([](Cue &edited) { edited.title = QStringLiteral("X"); }));
    EXPECT_TRUE(model->cues().isEmpty());
    EXPECT_FALSE(model->hasUnsavedChanges());
}

TEST_F(CueDetailViewTest, VideoDropKeepsLocalVideoFilesOnly)
{
    CueDetailView &view = openForm(makeCue(QStringLiteral("V"), CueType::instart));
    const QUrl clip = QUrl::fromLocalFile(QStringLiteral("/media/CLIP.MOV"));
    // The drop counts as handled because one URL is a local video file. The text file and the
    // remote URL are passed over.
    EXPECT_TRUE(view.handleVideoDrop({QUrl::fromLocalFile(QStringLiteral("/media/notes.txt")), clip,
                                      QUrl(QStringLiteral("https://example.com/clip.mp4"))}));
    // Audio and text files alone give a refused drop, and nothing is recorded for it.
    EXPECT_FALSE(view.handleVideoDrop({QUrl::fromLocalFile(QStringLiteral("/media/a.txt")),
                                       QUrl::fromLocalFile(QStringLiteral("/media/clip.mp3"))}));
    // Exactly one drop was recorded, and it holds only the local clip.
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped.first(), QList<QUrl>{clip});
}

} // namespace
