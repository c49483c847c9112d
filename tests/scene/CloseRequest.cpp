// The close request through the X server, built into this program too.
#include "../editorwin/CloseRequest.cpp"
