/*
 * Fixes the stored text of each enum case in declaration order. expectStoredTexts checks toString
 * and fromString in both directions and requires near misses to be refused: other letter case,
 * enumerator names, added spaces and the empty text. CueState is checked only for its case order.
 */
#include "model/Enums.h"

#include <gtest/gtest.h>

namespace {

// The cases in declaration order must carry exactly these stored texts, and each text must lead back
// to its case; near misses must not.
template <typename E> void expectStoredTexts(const QStringList &texts, const QStringList &nearMisses)
{
    const QList<E> cases = allCases<E>();
    // The sizes must match before the loop indexes both lists by the same i.
    ASSERT_EQ(cases.size(), texts.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(texts.at(i).toStdString());
        EXPECT_EQ(toString(cases.at(i)), texts.at(i));
        EXPECT_EQ(fromString<E>(texts.at(i)), cases.at(i));
    }
    for (const QString &text : nearMisses) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(fromString<E>(text).has_value());
    }
}

} // namespace

TEST(EnumsTest, StoredTextsInDeclarationOrder)
{
    // The near misses show that matching is exact: case-sensitive, space-sensitive, and blind to
    // enumerator names.
    expectStoredTexts<CueType>({"Instart", "Spreektijd", "Countdown", "Playlist"},
                               {"spreektijd", "talk", ""});
    expectStoredTexts<VideoEndAction>({"Last Frame (Freeze)", "Stop (Clear)"}, {"freeze", "Stop (Clear) "});
    expectStoredTexts<DeviceCommandAction>({"Set Program Input", "Set Preview Input", "Set AUX Source", "Cut",
                                            "Auto Transition", "Set Crosspoint (XPT)", "Recall Preset",
                                            "Raw Command"},
                                           {"auto", "Auto", "autoTransition", "cut"});
    expectStoredTexts<DeviceType>(
        {"CasparCG", "Blackmagic ATEM", "Cerebrum (GV)", "GV K-Frame", "Autoscript (MOS)", "Lokale Output"},
        {"casparcg", "ATEM", " CasparCG"});
    expectStoredTexts<ConnectionType>({"Direct TCP (AMCP)", "WebSocket (SuperConductor)", "UDP"},
                                      {"tcp", "udp"});
    expectStoredTexts<ScalingMode>({"Aspect Fit", "Aspect Fill", "Stretch"}, {"aspectFit", "stretch"});
    expectStoredTexts<ServerType>({"Server A (Video/Audio)", "Server B (GFX Fill/Key)"},
                                  {"Server A", "serverA"});
    EXPECT_EQ(allCases<CueState>(), (QList<CueState>{CueState::standby, CueState::live, CueState::done}));
}
