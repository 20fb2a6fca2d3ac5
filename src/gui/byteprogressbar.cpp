#include "byteprogressbar.h"

#include <algorithm>
#include <limits>

ByteProgressBar::ByteProgressBar(QWidget* parent)
    : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

void ByteProgressBar::SetBytes(std::int64_t minimum, std::int64_t maximum, std::int64_t position)
{
    int shift = 0;
    while ((maximum >> shift) > std::numeric_limits<int>::max())
        ++shift;
    const int low = static_cast<int>(minimum >> shift);
    int high = static_cast<int>(maximum >> shift);
    // An empty range would turn the bar into a busy indicator; an empty
    // file shows an empty bar instead.
    if (high <= low)
        high = low + 1;
    setRange(low, high);
    setValue(static_cast<int>(std::clamp(position, minimum, std::max(minimum, maximum)) >> shift));
}
