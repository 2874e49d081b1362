#include "ApplicationSetup.h"

#include "ProgramFont.h"
#include "ProgramPictures.h"

#include <QApplication>
#include <QStyleFactory>

void SetUpApplication()
{
    // Only the application name: a display name would be appended by Qt to every window
    // title, and each window sets its whole caption itself.
    QCoreApplication::setApplicationName(QStringLiteral("Pictova"));
    // The desktop entry's id: a Wayland compositor (and an X11 task bar) match the windows
    // to the menu entry and its icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.orvantek.Pictova"));
    // One look on every desktop; the skin and the gradient buttons are drawn over it.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    QApplication::setFont(ProgramFont());
    QApplication::setWindowIcon(ProgramIcon());
}
