// Renders the program's scalable icon (resources/pictures/MainIcon.svg) into the PNG sizes a
// desktop's icon theme looks for: OUTDIR/<size>x<size>/apps/NAME.png.
//   pictova-render-icon SVG OUTDIR NAME SIZE...
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Reads the SVG once, then, for each SIZE argument in order, paints it scaled onto a transparent
// square image and saves it as OUTDIR/SIZExSIZE/apps/NAME.png. Usage mistakes exit with 2, and an
// unreadable SVG or an unwritable file exits with 1; a failure stops the loop and leaves the sizes
// already written in place.
int main(int argc, char** argv)
{
    // No display is needed to paint into an image.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: pictova-render-icon SVG OUTDIR NAME SIZE...\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "error: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        // A size that is not a number converts to 0 and fails the range check, so "48px" is
        // rejected.
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0 || size > 1024) {
            std::fprintf(stderr, "error: bad size %s\n", argv[i]);
            return 2;
        }
        QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        svg.render(&p, QRectF(0, 0, size, size));
        // Painting ends here so that the image is complete before it is saved.
        p.end();
        // The %2 appears twice, so size 48 gives OUTDIR/48x48/apps.
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        const QString file = folder + u'/' + name + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !icon.save(file)) {
            std::fprintf(stderr, "error: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
