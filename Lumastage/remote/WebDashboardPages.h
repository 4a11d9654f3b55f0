// The HTML pages the HTTP server serves: fixed texts with every inserted value escaped for where it lands.
#pragma once

#include "model/Cue.h"

#include <QList>
#include <QString>
#include <optional>

namespace WebDashboardPages {

// Choice between the remote and the live page; the show name is the script's fallback label.
QString landing(const QString &showName, const QString &localIP, quint16 port);
// The phone remote: asks for the PIN, keeps it in memory only and sends it with every control call.
QString remote();
// Read-only live view.
QString view();
// API reference with the current cues (none when no show is attached).
QString help(const std::optional<QList<Cue>> &cues, const QString &localIP, quint16 port);

// The text as the inside of a single- or double-quoted script string, safe inside a <script> element: no
// quote, backslash, line break or "<" survives unescaped.
QString scriptStringContent(const QString &text);

} // namespace WebDashboardPages
