#include "gui/imagelist.h"

#include <QImage>
#include <gtest/gtest.h>

// Each of the images is drawn, at the list's 16 x 16 size, and no two are
// the same drawing.
TEST(ImageListTest, FourteenDistinctDrawingsAtSixteenPixels)
{
    ImageList list;
    std::vector<QImage> images;
    for (int i = 0; i < ImageList::Count; ++i) {
        const QImage image = list.Icon(i).pixmap(QSize(16, 16), 1.0).toImage();
        ASSERT_EQ(image.size(), QSize(16, 16)) << i;
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                opaque += qAlpha(image.pixel(x, y)) > 128;
        EXPECT_GT(opaque, 16) << "image " << i << " is almost empty";
        for (std::size_t j = 0; j < images.size(); ++j)
            EXPECT_NE(image, images[j]) << "images " << j << " and " << i;
        images.push_back(image);
    }
}
