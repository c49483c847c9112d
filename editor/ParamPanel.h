// Window > Parameters (Ctrl+P): a panel beside the editor with the script's parameters,
// grouped and described as its comments say, each showing the value it held after the last
// run. A change gives the global that value and runs the script again as `param` does:
// the text is not compiled again, only "main" runs. Changes are gathered and run once a
// frame with the latest values, so that a dragged slider regrows the model every frame.
// Reset gives every global its initial value back. After a compile the panel is built
// anew; values the user set stay for the globals that still exist.
#pragma once

// Shows the panel, or hides it when it is shown.
void paramPanelToggle();
bool paramPanelVisible();
// Once a frame: runs the pending change, and follows compiles and runs.
void paramPanelFrame();
