// Draws the console's animation strip: nine frames of 200 by 139 pixels side
// by side (1800 x 139), written as an 8-bit BMP. Frame 0 is the idle picture
// shown while a service is not running; frames 1 to 8 move a request packet
// from the access server to the RADIUS server and its answer back.
//
//   qrs_make_nas_strip <output.bmp>
//
// The top 37 rows stay white: the toolbar covers them in the main window.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {
constexpr int W = 200;
constexpr int H = 139;
constexpr int Frames = 9;

QFont labelFont()
{
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(9);
    f.setBold(true);
    return f;
}

// A rounded box shaded from `from` to `to` along the line a-b.
void shadedBox(QPainter& p, const QRectF& r, QPointF a, QPointF b, const QColor& from, const QColor& to,
               const QColor& edge, qreal radius)
{
    QLinearGradient g(a, b);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.setPen(QPen(edge, 1.5));
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
}

void drawServer(QPainter& p, bool active, int frame)
{
    const QRectF body(18, 44, 56, 88);
    shadedBox(p, body, body.topLeft(), body.topRight(), QColor(70, 78, 92), QColor(38, 44, 56), QColor(20, 24, 32), 4);
    for (int bay = 0; bay < 4; ++bay) {
        const QRectF r(24, 52 + bay * 18, 44, 12);
        p.setBrush(QColor(92, 102, 118));
        p.setPen(QPen(QColor(28, 32, 40), 1));
        p.drawRect(r);
        const bool lit = active && ((bay + frame) % 2 == 0);
        p.setPen(Qt::NoPen);
        p.setBrush(lit ? QColor(60, 220, 90) : QColor(30, 70, 40));
        p.drawEllipse(QPointF(60, r.center().y()), 2.6, 2.6);
        p.setBrush(QColor(150, 160, 175));
        p.drawRect(QRectF(28, r.center().y() - 1, 20, 2));
    }
    p.setPen(QColor(235, 238, 242));
    p.setFont(labelFont());
    p.drawText(QRectF(18, 122, 56, 10), Qt::AlignCenter, QStringLiteral("RADIUS"));
}

void drawAccessServer(QPainter& p, bool active, int frame)
{
    const QRectF box(130, 96, 58, 22);
    shadedBox(p, box, box.topLeft(), box.bottomLeft(), QColor(40, 90, 160), QColor(20, 55, 110), QColor(12, 30, 70), 3);
    for (int port = 0; port < 5; ++port) {
        const bool lit = active && ((port + frame) % 3 == 0);
        p.setPen(Qt::NoPen);
        p.setBrush(lit ? QColor(255, 200, 40) : QColor(90, 80, 40));
        p.drawRect(QRectF(136 + port * 9, 110, 5, 4));
    }
    // Two antennas and the dial-in lines of the access server.
    p.setPen(QPen(QColor(30, 30, 30), 2));
    p.drawLine(QPointF(140, 96), QPointF(136, 78));
    p.drawLine(QPointF(178, 96), QPointF(182, 78));
    p.setPen(QPen(active ? QColor(40, 140, 230) : QColor(150, 160, 170), 1.5));
    p.setBrush(Qt::NoBrush);
    for (int r = 1; r <= 2; ++r) {
        const int span = 6 * r;
        if (active && ((frame + r) % 2)) continue;
        p.drawArc(QRectF(136 - span, 78 - span, 2 * span, 2 * span), 30 * 16, 120 * 16);
        p.drawArc(QRectF(182 - span, 78 - span, 2 * span, 2 * span), 30 * 16, 120 * 16);
    }
    p.setPen(QColor(20, 40, 80));
    p.setFont(labelFont());
    p.drawText(QRectF(126, 120, 66, 12), Qt::AlignCenter, QStringLiteral("NAS"));
}

void drawPacket(QPainter& p, QPointF at, bool answer)
{
    const QRectF env(at.x() - 8, at.y() - 6, 16, 12);
    p.setPen(QPen(QColor(60, 40, 10), 1));
    p.setBrush(answer ? QColor(70, 190, 90) : QColor(245, 180, 40));
    p.drawRect(env);
    QPainterPath flap;
    flap.moveTo(env.topLeft());
    flap.lineTo(env.center());
    flap.lineTo(env.topRight());
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.bmp>\n", argv[0]);
        return 2;
    }
    QImage strip(W * Frames, H, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int frame = 0; frame < Frames; ++frame) {
        p.save();
        p.translate(frame * W, 0);
        p.setClipRect(0, 0, W, H);
        const bool active = frame > 0;
        // The cable between the two boxes.
        QPainterPath cable;
        cable.moveTo(74, 88);
        cable.cubicTo(100, 88, 110, 107, 130, 107);
        p.setPen(QPen(active ? QColor(90, 90, 90) : QColor(175, 175, 175), 2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawPath(cable);
        drawServer(p, active, frame);
        drawAccessServer(p, active, frame);
        if (active) {
            // Frames 1-4 carry the request towards the server, 5-8 the answer back.
            const bool answer = frame > 4;
            const int step = answer ? frame - 5 : 4 - frame;  // 0 = at the server end
            drawPacket(p, cable.pointAtPercent(0.12 + 0.25 * step), answer);
        }
        p.restore();
    }
    p.end();
    // Eight bits a pixel keep the file small; white stays exact so that it can
    // serve as the transparent colour.
    QImage indexed = strip.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    if (!indexed.save(QString::fromLocal8Bit(argv[1]), "BMP")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
