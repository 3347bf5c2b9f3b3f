// The French text of a system error, for every program of the project that
// reports one: the command line for its files, the Atelier for its history
// and settings. The same words whatever the user's locale (strerror would
// answer "Permission denied" under C.UTF-8).
#pragma once

#include <string>

// The reason for a failure of the system, in French and UTF-8 ("plus de place
// sur le périphérique" for ENOSPC), its number for the rare ones without a
// text here.
std::string SystemReason(int error);
