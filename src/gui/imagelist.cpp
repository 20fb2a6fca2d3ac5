/*
 * Draws small pictures from vector shapes and turns them into icons. Paint picks a drawing
 * function by index, and each function sets the pens and brushes it needs, so it does not depend
 * on what was painted before. Within a function later shapes cover earlier ones, so the order of
 * the calls is the stacking order. The constructor has renderIcon call Paint once for each pixmap
 * size under a scaled painter, so the icons show the same shapes that a direct caller of Paint
 * gets.
 */
#include "imagelist.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

const QColor Outline(48, 48, 48);
const QColor SignRed(208, 24, 24);

// Widths are in grid units and grow with the painter's scale: a width of 1 is 4 pixels wide in a
// 64 pixel image.
QPen pen(const QColor& color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A grey ring; the hole holds a coloured light, or shows grey when unlit.
void drawRing(QPainter& p, const QColor& light)
{
    const QPointF centre(8, 8);
    QRadialGradient body(QPointF(6, 5), 10);
    body.setColorAt(0, QColor(242, 242, 242));
    body.setColorAt(1, QColor(112, 112, 112));
    p.setPen(pen(QColor(80, 80, 80), 1));
    p.setBrush(body);
    p.drawEllipse(centre, 7, 7);

    QRadialGradient glass(QPointF(7, 7), 4.5);
    // An invalid colour stands for unlit; Paint passes a default QColor for image 0.
    if (light.isValid()) {
        glass.setColorAt(0, light.lighter(175));
        glass.setColorAt(0.45, light);
        glass.setColorAt(1, light.darker(160));
    } else {
        glass.setColorAt(0, QColor(150, 150, 150));
        glass.setColorAt(1, QColor(196, 196, 196));
    }
    p.setPen(pen(QColor(88, 88, 88), 0.8));
    p.setBrush(glass);
    p.drawEllipse(centre, 3.9, 3.9);
}

void drawFolder(QPainter& p)
{
    p.setPen(pen(QColor(128, 88, 0), 1));
    p.setBrush(QColor(222, 170, 40));
    p.drawPolygon(
        QPolygonF({{1.5, 3}, {6, 3}, {7.5, 4.5}, {13.5, 4.5}, {13.5, 13.5}, {1.5, 13.5}}));

    // The front flap shares the back's bottom edge but leans outward at the top, which makes the
    // folder look open.
    QLinearGradient face(0, 7, 0, 13.5);
    face.setColorAt(0, QColor(255, 236, 140));
    face.setColorAt(1, QColor(246, 196, 48));
    p.setBrush(face);
    p.drawPolygon(QPolygonF({{4, 7}, {15.5, 7}, {13.5, 13.5}, {1.5, 13.5}}));
}

void drawProhibition(QPainter& p)
{
    p.setPen(pen(SignRed, 2.4));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 8), 6.2, 6.2);
    // The ends lie about 6.1 from the centre, just inside the circle's radius of 6.2, so the round
    // caps merge into the ring.
    p.drawLine(QPointF(3.7, 3.7), QPointF(12.3, 12.3));
}

void drawTick(QPainter& p)
{
    QPainterPath tick;
    tick.moveTo(2.5, 8.5);
    tick.lineTo(6.2, 12.5);
    tick.lineTo(13.8, 3);
    p.setBrush(Qt::NoBrush);
    // The same path is stroked twice, dark at 3.6 and bright at 2.2, which leaves a dark rim of
    // 0.7 on each side.
    p.setPen(pen(QColor(120, 0, 0), 3.6));
    p.drawPath(tick);
    p.setPen(pen(QColor(232, 32, 32), 2.2));
    p.drawPath(tick);
}

void drawReport(QPainter& p)
{
    p.setPen(pen(QColor(96, 96, 96), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 0.5, 9, 13));
    p.setPen(QPen(QColor(72, 72, 120), 1));
    for (qreal y = 3.5; y <= 11.5; y += 2)
        p.drawLine(QPointF(3.5, y), QPointF(8.5, y));

    p.setPen(pen(QColor(64, 40, 16), 2.6));
    p.drawLine(QPointF(12.8, 12.8), QPointF(15, 15));
    p.setPen(pen(Outline, 1.2));
    // Partly transparent, so the lines of text stay visible through the lens.
    p.setBrush(QColor(180, 220, 255, 150));
    p.drawEllipse(QPointF(10.4, 10.4), 3, 3);
}

// Walks round the centre tooth by tooth, with four points each: up from the inner radius, along
// the outer one and down again. With 8 teeth a step is 45 degrees, so the first tooth rises from 0
// to 6.75, runs flat to 20.25 and is down at 27; the line on to 45 is the gap before the next.
QPainterPath gearPath(QPointF centre, qreal outer, qreal inner, int teeth, qreal hole)
{
    QPainterPath path;
    const qreal step = 2 * std::numbers::pi / teeth;
    auto at = [&](qreal radius, qreal angle) {
        return centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    };
    for (int i = 0; i < teeth; ++i) {
        const qreal a = i * step;
        const QPointF points[] = {at(inner, a), at(outer, a + step * 0.15),
            at(outer, a + step * 0.45), at(inner, a + step * 0.6)};
        for (const QPointF& point : points) {
            if (path.elementCount() == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
    }
    path.closeSubpath();
    path.addEllipse(centre, hole, hole);
    // The hole lies inside the outline, and the odd-even rule leaves such a doubly enclosed area
    // unfilled, so what is behind shows through.
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

void drawGears(QPainter& p)
{
    QRadialGradient metal(QPointF(5, 4), 9);
    metal.setColorAt(0, QColor(236, 236, 236));
    metal.setColorAt(1, QColor(120, 124, 132));
    p.setPen(pen(QColor(56, 56, 64), 0.9));
    p.setBrush(metal);
    p.drawPath(gearPath(QPointF(6, 6.2), 5.6, 4, 8, 1.6));
    QRadialGradient brass(QPointF(10.5, 10), 6);
    brass.setColorAt(0, QColor(250, 226, 150));
    brass.setColorAt(1, QColor(176, 128, 40));
    // The brass gear is painted second and overlaps the grey one; it keeps the pen set above.
    p.setBrush(brass);
    p.drawPath(gearPath(QPointF(11.6, 11.6), 4, 2.8, 6, 1.1));
}

void drawQuestion(QPainter& p)
{
    QRadialGradient disc(QPointF(6, 5), 10);
    disc.setColorAt(0, QColor(255, 248, 170));
    disc.setColorAt(1, QColor(236, 180, 0));
    p.setPen(pen(QColor(150, 104, 0), 1));
    p.setBrush(disc);
    p.drawEllipse(QPointF(8, 8), 7, 7);

    QPainterPath mark;
    mark.moveTo(5.6, 6);
    // Starts at the left of the box and sweeps 270 degrees clockwise, over the top and the right
    // side, to end at the bottom centre (8, 8.2), from where the stem runs straight down.
    mark.arcTo(QRectF(5.6, 3.6, 4.8, 4.6), 180, -270);
    mark.lineTo(8, 9.6);
    p.setPen(pen(QColor(16, 32, 112), 1.9));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(16, 32, 112));
    p.drawEllipse(QPointF(8, 12.2), 1.15, 1.15);
}

// One running figure in a frame whose top-left corner is at (x, y).
void drawRunner(QPainter& p, qreal x, qreal y)
{
    p.setPen(pen(QColor(220, 16, 16), 0.95));
    p.setBrush(QColor(220, 16, 16));
    p.drawEllipse(QPointF(x + 3.9, y + 0.9), 0.75, 0.75);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(x + 3.6, y + 1.8), QPointF(x + 2.8, y + 3.6));
    p.drawPolyline(QList<QPointF> {{x + 1.3, y + 2.6}, {x + 3.4, y + 2.2}, {x + 4.8, y + 3.2}});
    p.drawPolyline(QList<QPointF> {{x + 1.2, y + 5.2}, {x + 2.8, y + 3.6}, {x + 4.4, y + 5.6}});
}

void drawFilmStrip(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(32, 32, 32));
    p.drawRoundedRect(QRectF(0.5, 1.5, 15, 13), 1, 1);
    p.setBrush(QColor(236, 236, 236));
    // Gives five holes in each row, at 1.5, 4.5, 7.5, 10.5 and 13.5; the last ends at 15.1, within
    // the strip's edge at 15.5.
    for (qreal x = 1.5; x < 15; x += 3) {
        p.drawRect(QRectF(x, 2.5, 1.6, 1.2));
        p.drawRect(QRectF(x, 12.3, 1.6, 1.2));
    }
    p.setBrush(QColor(255, 250, 224));
    p.drawRect(QRectF(1.5, 4.8, 6, 6.4));
    p.drawRect(QRectF(8.5, 4.8, 6, 6.4));
    drawRunner(p, 1.7, 5.1);
    drawRunner(p, 8.7, 5.1);
}

void drawPencil(QPainter& p)
{
    p.save();
    p.translate(9, 7);
    // After this turn the x axis points to the upper right, so the pencil is laid out flat from
    // the eraser at -7 to the tip at 7.4.
    p.rotate(-45);
    p.setPen(pen(QColor(48, 36, 16), 0.9));
    // Eraser, metal band, painted body, bare wood, lead.
    p.setBrush(QColor(236, 104, 136));
    p.drawRect(QRectF(-7, -2.5, 2.4, 5));
    p.setBrush(QColor(184, 184, 196));
    p.drawRect(QRectF(-4.6, -2.5, 1.5, 5));
    p.setBrush(QColor(250, 192, 0));
    p.drawRect(QRectF(-3.1, -2.5, 6.4, 5));
    p.setBrush(QColor(236, 200, 150));
    p.drawPolygon(QPolygonF({{3.3, -2.5}, {7.4, 0}, {3.3, 2.5}}));
    p.setBrush(QColor(48, 48, 48));
    p.drawPolygon(QPolygonF({{5.8, -1}, {7.4, 0}, {5.8, 1}}));
    // The crumbs below use plain grid coordinates, so the shift and turn must be undone first.
    p.restore();

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 120, 140));
    for (const QPointF& crumb : {QPointF(1.6, 14.2), QPointF(4.6, 15), QPointF(0.9, 11.4)})
        p.drawEllipse(crumb, 0.75, 0.75);
    p.setBrush(QColor(128, 128, 128));
    for (const QPointF& crumb : {QPointF(3.2, 14.6), QPointF(1, 12.9), QPointF(6.2, 14.6)})
        p.drawEllipse(crumb, 0.6, 0.6);
}

void drawCrossedExclamation(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF({{6.3, 1.5}, {9.7, 1.5}, {8.8, 10}, {7.2, 10}}));
    p.drawEllipse(QPointF(8, 13), 1.4, 1.4);

    p.setPen(pen(SignRed, 1.9));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

// A wrench, its jaw open to the upper left: the repair.
void drawWrench(QPainter& p)
{
    p.save();
    p.translate(8, 8);
    p.rotate(-45);
    QPainterPath wrench;
    // The handle begins at -1.5, inside the head, which reaches down to -0.6. The overlap lets
    // simplified() join them into one outline with no line across the neck.
    wrench.addRoundedRect(QRectF(-1.6, -1.5, 3.2, 9), 1.2, 1.2);
    wrench.addEllipse(QPointF(0, -4.2), 3.6, 3.6);
    QPainterPath jaw;
    // Reaches past the head's top at -7.8, so cutting it out leaves the jaw open instead of making
    // a slot.
    jaw.addRect(QRectF(-1.2, -8.5, 2.4, 4.6));
    p.setPen(pen(Outline, 1));
    p.setBrush(QColor(170, 176, 186));
    p.drawPath(wrench.simplified().subtracted(jaw));
    p.restore();
}

} // namespace

// The numbers are the ones callers pass to Icon, so a drawing cannot be moved without them. An
// index outside 0 to 13 paints nothing.
void ImageList::Paint(int index, QPainter& painter)
{
    switch (index) {
    case 0:
        drawRing(painter, QColor());
        break;
    case 1:
        drawRing(painter, QColor(40, 200, 40));
        break;
    case 2:
        drawRing(painter, QColor(230, 30, 30));
        break;
    case 3:
        drawRing(painter, QColor(250, 210, 0));
        break;
    case 4:
        drawFolder(painter);
        break;
    case 5:
        drawProhibition(painter);
        break;
    case 6:
        drawTick(painter);
        break;
    case 7:
        drawReport(painter);
        break;
    case 8:
        drawGears(painter);
        break;
    case 9:
        drawQuestion(painter);
        break;
    case 10:
        drawFilmStrip(painter);
        break;
    case 11:
        drawPencil(painter);
        break;
    case 12:
        drawCrossedExclamation(painter);
        break;
    case 13:
        drawWrench(painter);
        break;
    default:
        break;
    }
}

namespace {

// Each size is drawn afresh from the shapes instead of being stretched from another, and QIcon
// chooses among them when it is shown.
QIcon renderIcon(int index)
{
    QIcon icon;
    for (int size : {16, 20, 24, 32, 40, 48, 64}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the drawings do not cover the whole square.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / qreal(ImageList::Size), size / qreal(ImageList::Size));
        ImageList::Paint(index, painter);
        // Painting has to be finished before the image is read into a pixmap.
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

// Builds pixmaps, so the application object must exist first.
ImageList::ImageList()
{
    for (int i = 0; i < Count; ++i)
        icons_[static_cast<std::size_t>(i)] = renderIcon(i);
}
