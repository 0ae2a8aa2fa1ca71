#pragma once

// Received UTF-8 texts in the code page of the user's default locale. Each call opens its own converter, so
// threads convert at the same time without touching the process-wide locale.

#include <string>

namespace hvtradeapi {

// The character set of the user's default locale (LC_ALL, LC_CTYPE, LANG), read once.
const std::string &localCodeset();
// `utf8` in `codeset`: characters it cannot hold become "?", bytes that are not UTF-8 are dropped. UTF-8 and plain
// ASCII code sets (the C locale) keep the text as it came.
std::string toLocalCodepage(const std::string &utf8, const std::string &codeset = localCodeset());

} // namespace hvtradeapi
