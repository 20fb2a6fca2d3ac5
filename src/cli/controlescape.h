#pragma once

#include <string>
#include <string_view>

// The text with every control byte (below 0x20, and 0x7F) written as an
// escape ("\t", "\n", "\r", else "\x1b" style), so that no name can move the
// cursor, recolour the terminal or split a line or a column. All other
// bytes pass unchanged.
std::string EscapeControls(std::string_view text);

// The same for a tab-separated field, with a backslash itself written "\\",
// so the field can be turned back into its bytes exactly.
std::string EscapeField(std::string_view text);
