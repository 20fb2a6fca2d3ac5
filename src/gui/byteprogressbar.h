#pragma once

#include <QProgressBar>

#include <cstdint>

// A progress bar over byte counts. The bar itself holds int values, so
// counts of 2^31 and more are scaled down by a power of two; the bar still
// goes from empty at the first block to full at the last.
class ByteProgressBar final : public QProgressBar {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ByteProgressBar)

public:
    explicit ByteProgressBar(QWidget* parent);

    void SetBytes(std::int64_t minimum, std::int64_t maximum, std::int64_t position);
    // Tells the figures of the bytes set last, read from file in seconds:
    // the percentage as the bar's text, and the file, the bytes done of its
    // bytes, the speed and the time left in its tip. The bar shows no text
    // before it is first told.
    void ShowFigures(const QString& file, double seconds);

private:
    std::int64_t done_ = 0;
    std::int64_t total_ = 0;
};
