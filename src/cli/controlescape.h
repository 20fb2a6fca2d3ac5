#pragma once

#include <string>
#include <string_view>

// Names and messages for a terminal. A control character, from C0 (below
// 0x20), 0x7F or C1 (U+0080 to U+009F, bytes C2 80 to C2 9F in UTF-8), is
// written as an escape of its bytes ("\t", "\n", "\r", else "\x1b" or
// "\xc2\x9b" style), so that no name can move the cursor, recolour the
// terminal or split a line or a column. All other bytes pass unchanged.

// The text to show for bytes: themselves when they are UTF-8, else their
// Windows-1252 reading, where the five bytes the code page leaves undefined
// read as C1 controls and are escaped as those bytes ("\x81").
std::string ShownText(std::string_view bytes);

// The bytes as a tab-separated field: unread, their controls escaped and a
// backslash itself written "\\", so the field turns back into its bytes.
std::string EscapeField(std::string_view bytes);
