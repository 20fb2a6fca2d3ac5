/*
 * Paints single cells through the delegate into an image and checks the pixels. One helper sets up
 * a one-cell model with a blue icon, paints it and reports where the icon starts. The tests
 * compare that position for two indents, or look for the grid lines in the painted image.
 */
#include "gui/checklistdelegate.h"
#include "gui/checklistmodel.h"

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace {

// Paints one first-column cell with a solid 16 x 16 icon and the given
// indent; returns the leftmost column of the icon's colour.
int iconLeft(int indent, QImage* painted = nullptr)
{
    QPixmap square(16, 16);
    square.fill(Qt::blue);
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QIcon(square), Qt::DecorationRole);
    model.setData(model.index(0, 0), indent, CheckListModel::IndentRole);

    CheckListDelegate delegate(nullptr);
    QImage image(120, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 120, 20);
    option.decorationSize = QSize(16, 16);
    option.state = QStyle::State_Enabled;
    option.palette.setColor(QPalette::Window, QColor(240, 240, 240));
    {
        // The inner block ends the painter before the image is copied and read.
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    if (painted)
        *painted = image;
    // Searches along the middle row of the 20-pixel-high cell; -1 means that the icon was not
    // found.
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, 10) == QColor(Qt::blue))
            return x;
    return -1;
}

} // namespace

TEST(CheckListDelegateTest, RowBeingReadIsShiftedOneImageRight)
{
    const int plain = iconLeft(0);
    // Without an icon the result would be -1 and the comparison below would mean nothing.
    ASSERT_GE(plain, 0);
    EXPECT_EQ(iconLeft(1), plain + CheckListDelegate::IndentWidth);
}

TEST(CheckListDelegateTest, CellsHaveGridLinesOnTheRightAndBottom)
{
    QImage image;
    iconLeft(0, &image);
    // A point away from the icon and from both edges.
    const QRgb background = image.pixel(60, 2);
    EXPECT_NE(image.pixel(60, 19), background); // bottom edge
    EXPECT_NE(image.pixel(119, 10), background); // right edge
    // One row above the line is plain again, so the bottom line is a single pixel thick.
    EXPECT_EQ(image.pixel(60, 18), background);
}
