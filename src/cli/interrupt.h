#pragma once

// Ctrl-C while checking: the first one only raises a flag, which the view
// hands to the run, so the run stops at its next check and the cache stays
// whole; a second one ends the program at once.
class Interrupt final {
public:
    static void Install();
    static bool Requested();
};
