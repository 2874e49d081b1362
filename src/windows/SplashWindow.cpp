/*
 * Shows a fixed 264-pixel square splash window: a sunken frame around a 256-pixel label that shows
 * the program logo. ShowSplash centres the window, fades it from transparent to opaque, and blocks
 * the caller in a local event loop until the fade ends.
 */
#include "SplashWindow.h"

#include "ProgramPictures.h"

#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>

TSplashWindow::TSplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName("frmSplsh");
    setFixedSize(264, 264);
    picturePanel = new QFrame(this);
    picturePanel->setObjectName("psp");
    picturePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picturePanel->setLineWidth(2);
    picturePanel->setGeometry(0, 0, 264, 264);
    imgSpl = new QLabel(picturePanel);
    imgSpl->setObjectName("imgSpl");
    imgSpl->setGeometry(4, 4, 256, 256);
}

void TSplashWindow::ShowSplash(int fadeMs)
{
    imgSpl->setPixmap(QPixmap::fromImage(ProgramLogo()));
    // Without a primary screen, the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->geometry();
        move(desktop.left() + (desktop.width() - width()) / 2,
             desktop.top() + (desktop.height() - height()) / 2);
    }
    setWindowOpacity(0.0);
    show();
    // The animation lives on the stack, so the local loop must end before the method returns.
    QPropertyAnimation fade(this, "windowOpacity");
    fade.setDuration(fadeMs);
    fade.setStartValue(0.0);
    fade.setEndValue(1.0);
    QEventLoop loop;
    connect(&fade, &QPropertyAnimation::finished, &loop, &QEventLoop::quit);
    // An animation that is no longer running has already emitted finished, so waiting on the loop
    // would never return.
    fade.start();
    // Start-up goes on only when the fade is over.
    if (fade.state() == QAbstractAnimation::Running)
        loop.exec();
    // Full opacity is set whatever state the animation stopped in.
    setWindowOpacity(1.0);
    // The picture is drawn at once, because start-up may not return to the event loop for a while.
    repaint();
}
