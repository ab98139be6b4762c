// The test of which link targets the writers may make live.
#pragma once
#include <string>

// True when following the URI would run script: its scheme (blanks and
// controls anywhere in it ignored, any case) is javascript, vbscript or data.
// Writers leave such links out and keep their text.
bool uriRunsScript(const std::string &uri);
