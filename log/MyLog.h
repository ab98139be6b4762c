// The application's log entry.
#pragma once

#include <string>

// Writes one INFO line with the message (UTF-8, written as it is, never used
// as a format) to "<work folder>/log/<executable name>.log". Each call starts
// the logging module, writes and stops it again, under one process-wide lock,
// so calls from any thread follow each other and the file is closed between
// calls. When the log file cannot be opened the line goes to standard error;
// the process never ends here. Returns 1.
int saveMyLog(const std::string &message);

// The per-user work folder that holds the "log" folder:
// $XDG_DATA_HOME (when absolute) or $HOME/.local/share, else the temporary
// folder, then "/" and the executable's name without extension. No trailing
// "/". Nothing is created. An override set by setMyLogWorkDir wins.
std::string myLogWorkDir();

// The executable's file name without extension (the log file's name).
std::string myLogExecutableName();

// Points saveMyLog at another work folder (tests); "" restores the default.
void setMyLogWorkDir(const std::string &dir);
