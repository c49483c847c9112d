// A one-line band laid over the bottom of the view, in the console's font: how the view
// tells of a failed run ("tree.script:12:5: error: ...") and of a run still going.
#pragma once

#include <string>

// Draws text on a band of the given colour (red, green, blue, alpha) across the bottom
// of the view; the text is cut where the view ends. Nothing without a view or a console.
void viewBandDraw(const std::string& text, const float colour[4]);
