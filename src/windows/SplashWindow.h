#pragma once
// frmSplsh: the program's picture, fading in while the program starts. Shown once, before the
// language and the windows are made, and destroyed when every window exists.
#include <QWidget>

class QFrame;
class QLabel;

class TSplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit TSplashWindow(QWidget* parent = nullptr);

    // Shows the splash in the middle of the desktop and fades it in over `fadeMs`
    // milliseconds; returns when the fade has finished and the picture is drawn.
    void ShowSplash(int fadeMs = 1000);

    QFrame* picturePanel = nullptr;
    QLabel* imgSpl = nullptr;
};
