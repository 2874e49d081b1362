#include "ProgramPictures.h"

#include "LanguageFile.h"

#include <QFile>

// The pictures are compiled into this library; a static library's resources are registered
// on first use, or the linker would leave their registration out.
static void RegisterPictureResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(pictova_pictures);
        return true;
    }();
    (void)registered;
}

namespace {

QByteArray ResourceBytes(const QString& name)
{
    RegisterPictureResources();
    QFile file(QStringLiteral(":/pictova/") + name);
    // Compiled into the program: opening cannot fail unless the build lost the file.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("resource %s is missing", qPrintable(name));
    return file.readAll();
}

}  // namespace

QImage ProgramLogo()
{
    RegisterPictureResources();
    return QImage(QStringLiteral(":/pictova/AppLogo.png")).convertToFormat(QImage::Format_RGB888);
}

QIcon ProgramIcon()
{
    RegisterPictureResources();
    return QIcon(QStringLiteral(":/pictova/MainIcon.png"));
}

QByteArray CameraBurstGif()
{
    return ResourceBytes(QStringLiteral("CameraBurst.gif"));
}

QString CreditsText()
{
    // The same decoding as a language file: a mark selects UTF-8 or UTF-16, else Windows-1252.
    return DecodeLanguageText(ResourceBytes(QStringLiteral("Credits.txt")));
}
