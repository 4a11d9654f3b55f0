// Where a window of the program opens: at the size it prefers, but never larger than the screen it opens on.
#pragma once

#include <QSize>

class QScreen;
class QWidget;

// Sizes a top-level window to `preferred`, shrunk to the screen's available area (without panels and docks)
// less the window frame, and centres it in that area, so that no part of it (the transport bar at the bottom
// of the main window, say) lies off screen. A window cannot shrink below its minimum size. Without a screen
// the primary screen counts; call before the window is shown.
void placeOnScreen(QWidget *window, const QSize &preferred, QScreen *screen = nullptr);
