#pragma once

#include <QIcon>

#include <array>

class QPainter;

// The main window's 14 images: row states 0 to 3, then the actions' icons.
// Drawn in code on a 16 x 16 grid and rendered at several sizes, so they
// stay sharp on high-density screens.
class ImageList final {
public:
    static constexpr int Count = 14;
    static constexpr int Size = 16;
    // The image that stands for the program: its window and desktop icon.
    static constexpr int ProgramIcon = 1;

    // Paints image index on the 16 x 16 grid; scale the painter for other
    // sizes. The desktop icon files are rendered through this too.
    static void Paint(int index, QPainter& painter);

    ImageList();

    const QIcon& Icon(int index) const { return icons_[static_cast<std::size_t>(index)]; }

private:
    std::array<QIcon, Count> icons_;
};
