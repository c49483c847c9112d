// What tests of the real editor window read back from it, beyond the text store: the style
// of every byte and the text exactly as the widget holds it (line feeds only).
#pragma once

#include <string>

std::string fltkEditorStyles();
std::string fltkEditorViewText();
