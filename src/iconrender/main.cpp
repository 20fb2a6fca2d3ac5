// Renders the program's icon into a hicolor icon theme tree, so that the
// installed icon files are drawn by the same code as the window's icon.

#include "gui/imagelist.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

constexpr int pixelSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

void PaintProgramIcon(QPainter& painter, int size)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / qreal(ImageList::Size), size / qreal(ImageList::Size));
    ImageList::Paint(ImageList::ProgramIcon, painter);
}

bool WritePng(const QString& folder, const QString& name, int size)
{
    const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(folder).arg(size);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintProgramIcon(painter, size);
    painter.end();
    return QDir().mkpath(dir) && image.save(dir + u'/' + name + QLatin1StringView(".png"));
}

bool WriteSvg(const QString& folder, const QString& name)
{
    const QString dir = folder + QLatin1StringView("/hicolor/scalable/apps");
    if (!QDir().mkpath(dir))
        return false;
    QSvgGenerator svg;
    svg.setFileName(dir + u'/' + name + QLatin1StringView(".svg"));
    svg.setSize(QSize(ImageList::Size, ImageList::Size));
    svg.setViewBox(QRect(0, 0, ImageList::Size, ImageList::Size));
    svg.setTitle(name);
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    PaintProgramIcon(painter, ImageList::Size);
    return painter.end();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("Usage: quorvin-iconrender FOLDER NAME\n", stderr);
        return 2;
    }
    // Drawing needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    bool written = WriteSvg(folder, name);
    for (int size : pixelSizes)
        written = written && WritePng(folder, name, size);
    if (!written) {
        std::fprintf(stderr, "quorvin-iconrender: cannot write the icons into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
