// The test of which link targets the writers may make live.
#pragma once
#include <string>

// True when a writer may make the URI a live link: its scheme is http, https or ftp
// followed by "//", or mailto (any case); it starts with the scheme and holds no control
// character and no backslash. Everything else (file:, network paths, ms-msdt:, mhtml:,
// script schemes in any disguise, relative references) stays plain text.
bool uriIsSafeLink(const std::string &uri);
