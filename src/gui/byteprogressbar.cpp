#include "byteprogressbar.h"

#include "core/run/progressfigures.h"

#include <algorithm>
#include <limits>

ByteProgressBar::ByteProgressBar(QWidget* parent)
    : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
    setAlignment(Qt::AlignCenter);
}

void ByteProgressBar::SetBytes(std::int64_t minimum, std::int64_t maximum, std::int64_t position)
{
    done_ = position - minimum;
    total_ = maximum - minimum;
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

void ByteProgressBar::ShowFigures(const QString& file, double seconds)
{
    const ProgressFigures figures(done_, total_, seconds);
    // The bar's own percentage would be of its scaled values.
    setFormat(QString::fromStdString(figures.Percent()).trimmed());
    setTextVisible(true);
    setToolTip(file + u'\n' + QString::fromStdString(figures.Bytes()) + u'\n'
        + QString::fromStdString(figures.Speed()) + u'\n'
        + QString::fromStdString(figures.TimeLeft()));
}
