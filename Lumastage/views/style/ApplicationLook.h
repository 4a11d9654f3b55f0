// The look every window of the program shares, set once on the application: widget style, dark palette and
// the wheel in forms.
#pragma once

// Fusion with the dark palette, and the wheel rule of the forms (FormWheelRule). Programs that show the views
// (the application, the screenshot runs of the tests) call it once after creating the QApplication, so what
// is checked is what the operator sees.
void applyApplicationLook();
