// The dark colour scheme of every window of the program.
#pragma once

#include <QPalette>

QPalette darkPalette();
