#include "gui/quorvinapplication.h"

#include <gtest/gtest.h>

// The widgets under test need one application object for the whole run:
// the program's own, with its title, font and error handler.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QuorvinApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
