/*
 * Maps each enumeration to the text it is stored and shown as, and back. One table per type drives
 * toString, fromString and allCases through three generic helpers. A macro stamps out those three
 * functions for each table, so the text, the parse and the case list all come from one place.
 * CueState has no table: only its list of cases is given, by hand.
 */
#include "Enums.h"

#include <array>
#include <utility>

namespace {

// N must equal the number of entries. std::array with fewer initializers value-initializes the
// rest, which would add a pair with a null text and a zero-valued case to every lookup and to
// allCases.
template <typename E, std::size_t N> using TextTable = std::array<std::pair<E, const char *>, N>;

// One table per enumeration, in declaration order: it is both the list of cases and their stored texts.
constexpr TextTable<CueType, 4> cueTypeTexts{{
    {CueType::instart, "Instart"},
    {CueType::talk, "Spreektijd"},
    {CueType::countdown, "Countdown"},
    {CueType::playlist, "Playlist"},
}};

constexpr TextTable<VideoEndAction, 2> videoEndActionTexts{{
    {VideoEndAction::freeze, "Last Frame (Freeze)"},
    {VideoEndAction::stop, "Stop (Clear)"},
}};

constexpr TextTable<DeviceCommandAction, 8> deviceCommandActionTexts{{
    {DeviceCommandAction::setProgramInput, "Set Program Input"},
    {DeviceCommandAction::setPreviewInput, "Set Preview Input"},
    {DeviceCommandAction::setAuxSource, "Set AUX Source"},
    {DeviceCommandAction::cut, "Cut"},
    {DeviceCommandAction::autoTransition, "Auto Transition"},
    {DeviceCommandAction::kFrameSetXPT, "Set Crosspoint (XPT)"},
    {DeviceCommandAction::kFrameRecall, "Recall Preset"},
    {DeviceCommandAction::rawCommand, "Raw Command"},
}};

constexpr TextTable<DeviceType, 6> deviceTypeTexts{{
    {DeviceType::casparCG, "CasparCG"},
    {DeviceType::atem, "Blackmagic ATEM"},
    {DeviceType::cerebrum, "Cerebrum (GV)"},
    {DeviceType::kFrame, "GV K-Frame"},
    {DeviceType::autoscript, "Autoscript (MOS)"},
    {DeviceType::localOutput, "Lokale Output"},
}};

constexpr TextTable<ConnectionType, 3> connectionTypeTexts{{
    {ConnectionType::tcp, "Direct TCP (AMCP)"},
    {ConnectionType::webSocket, "WebSocket (SuperConductor)"},
    {ConnectionType::udp, "UDP"},
}};

constexpr TextTable<ScalingMode, 3> scalingModeTexts{{
    {ScalingMode::aspectFit, "Aspect Fit"},
    {ScalingMode::aspectFill, "Aspect Fill"},
    {ScalingMode::stretch, "Stretch"},
}};

constexpr TextTable<ServerType, 2> serverTypeTexts{{
    {ServerType::serverA, "Server A (Video/Audio)"},
    {ServerType::serverB, "Server B (GFX Fill/Key)"},
}};

// A linear scan over at most eight entries. A value with no entry gives an empty string.
template <typename E, std::size_t N> QString textOf(const TextTable<E, N> &table, E value)
{
    for (const auto &[candidate, text] : table) {
        if (candidate == value)
            return QString::fromUtf8(text);
    }
    return {};
}

template <typename E, std::size_t N>
std::optional<E> caseOf(const TextTable<E, N> &table, const QString &text)
{
    for (const auto &[candidate, stored] : table) {
        // An exact, case-sensitive match. The literal is read as Latin-1 here but decoded as UTF-8
        // by textOf, so a text outside ASCII would not match its own toString.
        if (text == QLatin1String(stored))
            return candidate;
    }
    // Unknown or empty text gives no value, and the caller chooses what to do with it.
    return std::nullopt;
}

template <typename E, std::size_t N> QList<E> casesOf(const TextTable<E, N> &table)
{
    QList<E> cases;
    // Reserving N means the append loop never reallocates. The result keeps the table's order.
    cases.reserve(qsizetype(N));
    for (const auto &entry : table)
        cases.append(entry.first);
    return cases;
}

} // namespace

// Defines the three functions for one type. fromString and allCases are explicit specializations,
// so their primary templates must already be declared in Enums.h.
#define LUMASTAGE_DEFINE_ENUM_TEXT(E, table)                                                                 \
    QString toString(E value)                                                                                \
    {                                                                                                        \
        return textOf(table, value);                                                                         \
    }                                                                                                        \
    template <> std::optional<E> fromString<E>(const QString &text)                                          \
    {                                                                                                        \
        return caseOf(table, text);                                                                          \
    }                                                                                                        \
    template <> QList<E> allCases<E>()                                                                       \
    {                                                                                                        \
        return casesOf(table);                                                                               \
    }

LUMASTAGE_DEFINE_ENUM_TEXT(CueType, cueTypeTexts)
LUMASTAGE_DEFINE_ENUM_TEXT(VideoEndAction, videoEndActionTexts)
LUMASTAGE_DEFINE_ENUM_TEXT(DeviceCommandAction, deviceCommandActionTexts)
LUMASTAGE_DEFINE_ENUM_TEXT(DeviceType, deviceTypeTexts)
LUMASTAGE_DEFINE_ENUM_TEXT(ConnectionType, connectionTypeTexts)
LUMASTAGE_DEFINE_ENUM_TEXT(ScalingMode, scalingModeTexts)
LUMASTAGE_DEFINE_ENUM_TEXT(ServerType, serverTypeTexts)

#undef LUMASTAGE_DEFINE_ENUM_TEXT

template <> QList<CueState> allCases<CueState>()
{
    // CueState has no stored text, so only its case list exists. A new state must be added here by
    // hand.
    return {CueState::standby, CueState::live, CueState::done};
}
