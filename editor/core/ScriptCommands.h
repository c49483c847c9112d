// The script menu's command identifiers. The editor window's own keys send the same
// commands as the main window's menu items.
#pragma once

enum ScriptMenuId {
    ID_FILE_EXIT = 40064,
    ID_WINDOW_SCRIPT = 40076,
    ID_FILE_NEW = 40077,
    ID_FILE_OPEN = 40078,
    ID_FILE_SAVE = 40079,
    // Beyond the classic menu: run the script text, and reload the editor's file when it
    // changes on disk.
    ID_FILE_RUN = 40080,
    ID_FILE_RELOAD = 40081,
    // Save under a new name, and stop the run in progress.
    ID_FILE_SAVE_AS = 40082,
    ID_FILE_STOP = 40083,
    // The Parameters panel.
    ID_WINDOW_PARAMS = 40084,
};
