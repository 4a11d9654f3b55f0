// The title and cue type blocks: each control writes its one field, the end behaviour row and the hint follow
// the type, and a type change keeps everything else in the cue.
#include "EditorFixture.h"
#include "views/editor/CueTypeSection.h"
#include "views/editor/SegmentedPicker.h"
#include "views/editor/TitleSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

class TitleTypeSectionTest : public EditorFixture {
protected:
    CueTypeSection &typeSection() { return *form->section<CueTypeSection>(); }

    // A click on a segment of the type picker.
    void clickType(const QString &text)
    {
        SegmentedPicker *picker = typeSection().typePicker();
        const int index = int(picker->options().indexOf(text));
        ASSERT_GE(index, 0) << text.toStdString();
        for (int x = 0; x < picker->width(); ++x) {
            const QPoint point(x, picker->height() / 2);
            if (picker->segmentAt(point) == index) {
                QTest::mouseClick(picker, Qt::LeftButton, {}, point + QPoint(4, 0));
                return;
            }
        }
        FAIL() << "no segment for " << text.toStdString();
    }
};

// Each keystroke is expected to reach the model at once: End then 'X' makes "IntroX" without
// focus-out or Return. Select-all then Delete stores an empty title, and the field then shows only
// its placeholder.
TEST_F(TitleTypeSectionTest, TitleIsWrittenOnEveryKeystrokeAndAnEmptyOneShowsThePrompt)
{
    const Cue cue = makeCue(QStringLiteral("Intro"), CueType::talk);
    openForm(cue);
    QLineEdit *field = form->section<TitleSection>()->titleField();
    EXPECT_EQ(field->text(), QStringLiteral("Intro"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Cue Title"));
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, 'X');
    EXPECT_EQ(showCue(cue.id).title, QStringLiteral("IntroX"));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(showCue(cue.id).title, QString());

    // A title changed elsewhere shows up, and a redraw that changes nothing writes nothing.
    model->setHasUnsavedChanges(false);
    CueBinding(model.get(), cue.id).update([](Cue &edited) { edited.title = QStringLiteral("Outro"); });
    EXPECT_EQ(field->text(), QStringLiteral("Outro"));
    model->setHasUnsavedChanges(false);
    form->refresh();
    EXPECT_FALSE(model->hasUnsavedChanges());
}

// Each row gives the picker label to click, the enum value it must store, whether the end
// behaviour row shows, and the hint text. The expected picker index is int(row.stored), so the
// enum must follow the picker order checked below: instart 0, talk 1, countdown 2, playlist 3.
TEST_F(TitleTypeSectionTest, TypeDecidesTheEndBehaviourRowAndTheHint)
{
    const struct {
        QString type;
        CueType stored;
        bool endRow;
        QString hint;
    } table[] = {
        {QStringLiteral("Instart"), CueType::instart, true,
         QStringLiteral("Duur = lengte van het filmpje. Timer telt af.")},
        {QStringLiteral("Spreektijd"), CueType::talk, false,
         QStringLiteral(
             "Richtlijn spreektijd \u2014 klok gaat door in overtime. Voeg lower thirds / graphics toe "
             "als sub-items.")},
        {QStringLiteral("Countdown"), CueType::countdown, false,
         QStringLiteral(
             "Countdown duur \u2014 de timer op CasparCG telt deze tijd af. Je ziet de resterende tijd "
             "ook in de cue lijst.")},
        {QStringLiteral("Playlist"), CueType::playlist, true,
         QStringLiteral("Playlist \u2014 clips spelen automatisch achter elkaar. Totale duur = som van alle "
                        "clip-duren.")},
    };
    const Cue cue = makeCue(QStringLiteral("A"), CueType::talk);
    openForm(cue);
    // Shown so that the picker has a width for clickType to scan.
    form->show();
    EXPECT_EQ(typeSection().typePicker()->options(),
              QStringList({QStringLiteral("Instart"), QStringLiteral("Spreektijd"),
                           QStringLiteral("Countdown"), QStringLiteral("Playlist")}));
    for (const auto &row : table) {
        clickType(row.type);
        EXPECT_EQ(showCue(cue.id).cueType, row.stored) << row.type.toStdString();
        EXPECT_EQ(typeSection().typePicker()->currentIndex(), int(row.stored));
        // isHidden reads the row's own hidden flag rather than its parents' visibility, so it
        // tests the section's choice directly.
        EXPECT_EQ(!typeSection().endActionRow()->isHidden(), row.endRow) << row.type.toStdString();
        // The label holds the HTML-escaped form of the same string that the static typeHint
        // returns.
        EXPECT_EQ(typeSection().hintLabel()->text(), row.hint.toHtmlEscaped());
        EXPECT_EQ(CueTypeSection::typeHint(row.stored), row.hint);
    }
}

// The cue starts as an instart with media, a duration of 42, a target device and freeze. Only the
// end action is changed through the UI before the type switches.
TEST_F(TitleTypeSectionTest, TypeChangeKeepsTheRestOfTheCueAndTheEndBehaviourComesBack)
{
    Cue cue =
        makeCue(QStringLiteral("Clip"), CueType::instart, QStringLiteral("AMB"), VideoEndAction::freeze);
    cue.duration = 42;
    cue.targetDeviceID = server.id;
    openForm(cue);
    form->show();
    QComboBox *endAction = typeSection().endActionPicker();
    // This is a fatal assert, so itemText(1) is never read from a combo box with fewer than two
    // items.
    ASSERT_EQ(endAction->count(), 2);
    EXPECT_EQ(endAction->itemText(0), QStringLiteral("Last Frame (Freeze)"));
    EXPECT_EQ(endAction->itemText(1), QStringLiteral("Stop (Clear)"));
    endAction->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated in Qt. The signal is raised by hand to stand
    // in for a user choice, and this is what the section writes on.
    emit endAction->activated(1);
    EXPECT_EQ(showCue(cue.id).videoEndAction, VideoEndAction::stop);

    clickType(QStringLiteral("Countdown"));
    const Cue countdown = showCue(cue.id);
    EXPECT_EQ(countdown.cueType, CueType::countdown);
    EXPECT_EQ(countdown.mediaName, QStringLiteral("AMB"));
    EXPECT_EQ(countdown.duration, 42);
    EXPECT_EQ(countdown.targetDeviceID, server.id);
    EXPECT_EQ(countdown.videoEndAction, VideoEndAction::stop);
    // Hiding the row does not reset the stored end action, so the return to Instart below still
    // shows index 1, Stop (Clear).
    EXPECT_TRUE(typeSection().endActionRow()->isHidden());

    clickType(QStringLiteral("Instart"));
    EXPECT_FALSE(typeSection().endActionRow()->isHidden());
    EXPECT_EQ(endAction->currentIndex(), 1);
}

// Ticking the box stores autoAdvance and appends autoAdvanceText to the hint label. Unticking
// removes both.
TEST_F(TitleTypeSectionTest, AutoAdvanceWritesTheFlagAndAddsTheGreenLine)
{
    const Cue cue = makeCue(QStringLiteral("A"), CueType::talk);
    openForm(cue);
    form->show();
    QCheckBox *box = typeSection().autoAdvanceBox();
    EXPECT_EQ(box->text(), QStringLiteral("Auto-advance"));
    EXPECT_FALSE(typeSection().hintLabel()->text().contains(CueTypeSection::autoAdvanceText()));
    box->click();
    EXPECT_TRUE(showCue(cue.id).autoAdvance);
    EXPECT_TRUE(typeSection().hintLabel()->text().contains(CueTypeSection::autoAdvanceText()));
    box->click();
    EXPECT_FALSE(showCue(cue.id).autoAdvance);
    EXPECT_FALSE(typeSection().hintLabel()->text().contains(CueTypeSection::autoAdvanceText()));

    // The flag set elsewhere shows without being written back.
    CueBinding(model.get(), cue.id).update([](Cue &edited) { edited.autoAdvance = true; });
    EXPECT_TRUE(box->isChecked());
}

} // namespace
