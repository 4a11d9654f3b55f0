// The look every window of the program shares, set once on the application: widget style and dark palette.
#pragma once

// Fusion with the dark palette. Programs that show the views (the application, the screenshot runs of the
// tests) call it once after creating the QApplication, so what is checked is what the operator sees.
void applyApplicationLook();
