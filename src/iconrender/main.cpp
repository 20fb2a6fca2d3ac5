// Renders the program's icon into a hicolor icon theme tree, or into a
// Windows icon file, so that the installed icon files are drawn by the same
// code as the window's icon.

#include "gui/imagelist.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr int pixelSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

void PaintProgramIcon(QPainter& painter, int size)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / qreal(ImageList::Size), size / qreal(ImageList::Size));
    ImageList::Paint(ImageList::ProgramIcon, painter);
}

QImage RenderIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintProgramIcon(painter, size);
    painter.end();
    return image;
}

bool WritePng(const QString& folder, const QString& name, int size)
{
    const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(folder).arg(size);
    return QDir().mkpath(dir)
        && RenderIcon(size).save(dir + u'/' + name + QLatin1StringView(".png"));
}

template <typename T> void AppendLittleEndian(QByteArray& bytes, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    bytes.append(raw, sizeof(T));
}

// A Windows icon file holding each size as a PNG image, which Windows
// reads since Vista: a directory of 16-byte entries, then the images.
bool WriteIco(const QString& path)
{
    constexpr int headerSize = 6;
    constexpr int entrySize = 16;
    constexpr int count = std::size(pixelSizes);
    QByteArray directory;
    AppendLittleEndian<quint16>(directory, 0);
    AppendLittleEndian<quint16>(directory, 1); // an icon, not a cursor
    AppendLittleEndian<quint16>(directory, count);
    QByteArray images;
    for (int size : pixelSizes) {
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !RenderIcon(size).save(&buffer, "PNG"))
            return false;
        // A width and height of 256 are written as 0.
        directory.append(static_cast<char>(size % 256));
        directory.append(static_cast<char>(size % 256));
        directory.append(2, '\0'); // no palette, reserved
        AppendLittleEndian<quint16>(directory, 1); // colour planes
        AppendLittleEndian<quint16>(directory, 32); // bits per pixel
        AppendLittleEndian<quint32>(directory, png.size());
        AppendLittleEndian<quint32>(directory, headerSize + count * entrySize + images.size());
        images += png;
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(directory + images) > 0 && file.flush();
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
        std::fputs("Usage: quorvin-iconrender FOLDER NAME\n"
                   "       quorvin-iconrender --ico FILE\n",
            stderr);
        return 2;
    }
    // Drawing needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (std::strcmp(argv[1], "--ico") == 0) {
        if (!WriteIco(QString::fromLocal8Bit(argv[2]))) {
            std::fprintf(stderr, "quorvin-iconrender: cannot write the icon file %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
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
