#pragma once

#include <string>

class CheckList;

// The short request text naming the bad and missing rows: the header, CR LF
// and one line holding the first such caption in full and, for each further
// one, "\" and its extension. Empty when no row is bad or missing.
std::string MissingReport(const CheckList& items);
