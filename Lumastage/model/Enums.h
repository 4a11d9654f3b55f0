// The closed enumerations of a show and of the device list, with their stored texts.
#pragma once

#include <QList>
#include <QString>
#include <optional>

enum class CueType { instart, talk, countdown, playlist };
enum class VideoEndAction { freeze, stop };
// Run state of one row of the running order; computed, never stored.
enum class CueState { standby, live, done };
enum class DeviceCommandAction {
    setProgramInput,
    setPreviewInput,
    setAuxSource,
    cut,
    autoTransition, // stored text "Auto Transition"; `auto` is a C++ keyword
    kFrameSetXPT,
    kFrameRecall,
    rawCommand,
};
enum class DeviceType { casparCG, atem, cerebrum, kFrame, autoscript, localOutput };
enum class ConnectionType { tcp, webSocket, udp };
enum class ScalingMode { aspectFit, aspectFill, stretch };
enum class ServerType { serverA, serverB };

// Stored (and shown) text of a case.
QString toString(CueType value);
QString toString(VideoEndAction value);
QString toString(DeviceCommandAction value);
QString toString(DeviceType value);
QString toString(ConnectionType value);
QString toString(ScalingMode value);
QString toString(ServerType value);

// Exact, case-sensitive match of a stored text; anything else gives no value.
template <typename E> std::optional<E> fromString(const QString &text);
// Every case in declaration order (the order pickers show them in).
template <typename E> QList<E> allCases();

#define LUMASTAGE_DECLARE_ENUM_TEXT(E)                                                                       \
    template <> std::optional<E> fromString<E>(const QString &text);                                         \
    template <> QList<E> allCases<E>();

LUMASTAGE_DECLARE_ENUM_TEXT(CueType)
LUMASTAGE_DECLARE_ENUM_TEXT(VideoEndAction)
LUMASTAGE_DECLARE_ENUM_TEXT(DeviceCommandAction)
LUMASTAGE_DECLARE_ENUM_TEXT(DeviceType)
LUMASTAGE_DECLARE_ENUM_TEXT(ConnectionType)
LUMASTAGE_DECLARE_ENUM_TEXT(ScalingMode)
LUMASTAGE_DECLARE_ENUM_TEXT(ServerType)

#undef LUMASTAGE_DECLARE_ENUM_TEXT

template <> QList<CueState> allCases<CueState>();
