// What tests of the real editor window read back from it, beyond the text store: the style
// of every byte, the text exactly as the widget holds it (line feeds only) and the
// selected text.
#pragma once

#include <string>

std::string fltkEditorStyles();
std::string fltkEditorViewText();
std::string fltkEditorSelection();
