// Draws the program's pictures and writes them into a folder (resources/pictures):
//   AppLogo.png      256 x 256, 24 bits: the program's picture (about box, splash)
//   MainIcon.png     256 x 256 with transparency: the window and desktop icon
//   MainIcon.svg     the same drawing as a scalable picture: the installed desktop icon, from
//                    which the build renders the icon's PNG sizes (RenderIcon.cpp)
//   CameraBurst.gif  96 x 90, 19 frames, looping: the about box's hidden animation, written by
//                    the program's own GIF encoder
// The files are committed; run this only to change them:
//   cmake --build build --target pictova-make-pictures && build/bin/pictova-make-pictures resources/pictures
#include "GIFBitmap.h"
#include "GIFImage.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgGenerator>

#include <cmath>
#include <cstdio>

namespace {

const QColor kBlueLight(212, 230, 252);  // the program's gradient colours
const QColor kBlueDark(148, 206, 236);
const QColor kNavy(24, 48, 96);
const QColor kBody(52, 58, 70);

// A camera seen from the front, centred on `centre`, `size` wide.
void DrawCamera(QPainter& p, QPointF centre, double size, const QColor& lamp)
{
    const double w = size, h = size * 0.68;
    const QRectF body(centre.x() - w / 2, centre.y() - h / 2 + size * 0.06, w, h);
    // The viewfinder hump and the body.
    p.setPen(Qt::NoPen);
    p.setBrush(kBody.darker(120));
    p.drawRoundedRect(QRectF(body.left() + w * 0.12, body.top() - h * 0.16, w * 0.3, h * 0.24), w * 0.04,
                      w * 0.04);
    QLinearGradient bodyShade(body.topLeft(), body.bottomLeft());
    bodyShade.setColorAt(0, kBody.lighter(160));
    bodyShade.setColorAt(1, kBody);
    p.setBrush(bodyShade);
    p.drawRoundedRect(body, w * 0.1, w * 0.1);
    // The lens: rings from the rim to the glass, with a highlight.
    const QPointF lensCentre(centre.x(), body.center().y());
    const double r = h * 0.4;
    p.setBrush(QColor(200, 205, 215));
    p.drawEllipse(lensCentre, r, r);
    p.setBrush(kBody.darker(150));
    p.drawEllipse(lensCentre, r * 0.84, r * 0.84);
    QRadialGradient glass(lensCentre - QPointF(r * 0.2, r * 0.2), r * 0.8);
    glass.setColorAt(0, QColor(90, 150, 230));
    glass.setColorAt(1, kNavy);
    p.setBrush(glass);
    p.drawEllipse(lensCentre, r * 0.66, r * 0.66);
    p.setBrush(QColor(255, 255, 255, 190));
    p.drawEllipse(lensCentre - QPointF(r * 0.25, r * 0.25), r * 0.16, r * 0.16);
    // The recording lamp.
    p.setBrush(lamp);
    p.drawEllipse(QPointF(body.right() - w * 0.13, body.top() + h * 0.17), w * 0.05, w * 0.05);
}

// Three film frames fanned out behind the camera: the animation it makes.
void DrawFilmFrames(QPainter& p)
{
    for (int i = 0; i < 3; ++i) {
        p.save();
        p.translate(128, 150);
        p.rotate(-18 + 18 * i);
        p.translate(0, -60);
        p.setPen(QPen(kNavy, 3));
        p.setBrush(QColor(255, 255, 255, 235));
        p.drawRoundedRect(QRectF(-38, -44, 76, 60), 6, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlueDark);
        for (int hole = 0; hole < 5; ++hole)
            p.drawRect(QRectF(-31 + hole * 14, -40, 6, 5));
        p.restore();
    }
}

QImage AppLogo()
{
    QImage logo(256, 256, QImage::Format_RGB888);
    logo.fill(Qt::white);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, 256);
    back.setColorAt(0, kBlueLight);
    back.setColorAt(1, kBlueDark);
    p.setPen(QPen(kBlueDark.darker(130), 4));
    p.setBrush(back);
    p.drawRoundedRect(QRectF(6, 6, 244, 244), 40, 40);
    DrawFilmFrames(p);
    DrawCamera(p, QPointF(128, 160), 150, QColor(230, 40, 40));
    return logo;
}

void DrawMainIcon(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    DrawFilmFrames(p);
    DrawCamera(p, QPointF(128, 160), 190, QColor(230, 40, 40));
}

QImage MainIcon()
{
    QImage icon(256, 256, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    DrawMainIcon(p);
    return icon;
}

bool WriteMainIconSvg(const QString& path)
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(256, 256));
    svg.setViewBox(QRect(0, 0, 256, 256));
    svg.setTitle(QStringLiteral("Pictova"));
    QPainter p;
    if (!p.begin(&svg))
        return false;
    DrawMainIcon(p);
    return p.end();
}

// One frame of the camera's flash: it builds up, bursts and fades within the loop.
QImage BurstFrame(int frame, int frames)
{
    QImage image(96, 90, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double phase = double(frame) / frames;  // 0 .. 1
    const bool lampOn = frame % 4 < 2;
    DrawCamera(p, QPointF(48, 52), 62, lampOn ? QColor(230, 40, 40) : QColor(90, 20, 20));
    // The burst: rays that grow from the flash, then thin out.
    const QPointF flash(30, 22);
    const double grow = std::sin(phase * M_PI);
    if (grow > 0.05) {
        p.setPen(QPen(QColor(255, 190, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
        for (int ray = 0; ray < 12; ++ray) {
            const double angle = ray * M_PI / 6 + phase * M_PI / 3;
            const double inner = 4 + 6 * grow, outer = inner + 16 * grow;
            p.drawLine(flash + QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                       flash + QPointF(std::cos(angle) * outer, std::sin(angle) * outer));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 240, 120));
        p.drawEllipse(flash, 5 * grow + 1, 5 * grow + 1);
    }
    return image;
}

TBitmap ToBitmap(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    TBitmap bitmap(image.width(), image.height(), TPixelFormat::Bits24);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            bitmap.SetPixel(x, y,
                            RGB2Color(TGIFColor{uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))}));
        }
    return bitmap;
}

void WriteCameraBurst(const QString& path)
{
    constexpr int kFrames = 19;
    TGIFImage gif;
    for (int i = 0; i < kFrames; ++i) {
        const int index = gif.Add(ToBitmap(BurstFrame(i, kFrames)));
        ControlOf(*gif.Images().SubImages(index)).SetDelay(8);
    }
    AddLoopBlock(*gif.Images().SubImages(0), 0);
    gif.SaveToFile(QFile::encodeName(path).toStdString());
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pictova-make-pictures OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "error: cannot create %s\n", argv[1]);
        return 1;
    }
    try {
        if (!AppLogo().save(out.filePath("AppLogo.png")) || !MainIcon().save(out.filePath("MainIcon.png")))
            throw std::runtime_error("cannot write the PNG files");
        if (!WriteMainIconSvg(out.filePath("MainIcon.svg")))
            throw std::runtime_error("cannot write MainIcon.svg");
        WriteCameraBurst(out.filePath("CameraBurst.gif"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
