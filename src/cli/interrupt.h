#pragma once

// Ctrl-C while loading or checking: the first one only raises a flag, which
// the view hands to the load or the run, so it stops at its next check and
// the cache stays whole, and which ends a wait for a list on standard input;
// a second one ends the program at once.
class Interrupt final {
public:
    static void Install();
    static bool Requested();
};
