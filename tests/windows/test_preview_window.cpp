// The preview window: its size from the capture size and the picture, the picture centred and
// never scaled, Delete with its question and its outcomes, Copy onto the clipboard. Its texts
// are checked with the other windows' in test_window_layouts.cpp.
#include "AnimatedView.h"
#include "ApplicationSetup.h"
#include "GIFBitmap.h"
#include "GIFImage.h"
#include "GradientButton.h"
#include "LangStr.h"
#include "Language.h"
#include "MailEditor.h"
#include "MessageService.h"
#include "PreviewWindow.h"
#include "RunModal.h"
#include "SendToDialog.h"
#include "StandInProgram.h"
#include "TextAndFileHelpers.h"
#include "WindowChecks.h"

#include <QAction>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QMimeData>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestPreviewWindow : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;

    // A two-frame animation of width x height written by our encoder; returns its path.
    QString WriteAnimation(const QString& name, int width, int height)
    {
        TGIFImage image;
        for (TColor colour : {TColor(0x0000FF), TColor(0x00FF00)}) {
            TBitmap frame(width, height, TPixelFormat::Bits24);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    frame.SetPixel(x, y, colour);
            image.Add(frame);
        }
        const QString path = FDir.filePath(name);
        image.SaveToFile(QFile::encodeName(path).toStdString());
        return path;
    }

    static QRect PictureArea(const TPreviewWindow& window) { return window.picturePanel->contentsRect(); }

private slots:
    void initTestCase()
    {
        SetUpApplication();
        QVERIFY(FDir.isValid());
    }
    void cleanup() { ResetStrings(); }

    // The picture area is the capture size, or the picture's when that is larger; the picture
    // sits in its middle at its own size.
    void sizeAndCentre_data()
    {
        QTest::addColumn<QSize>("capture");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("area");
        QTest::newRow("small picture") << QSize(320, 240) << QSize(128, 128) << QSize(320, 240);
        QTest::newRow("picture as large as the capture")
            << QSize(320, 240) << QSize(320, 240) << QSize(320, 240);
        QTest::newRow("larger picture") << QSize(320, 240) << QSize(400, 300) << QSize(400, 300);
        QTest::newRow("wider picture, taller capture")
            << QSize(320, 240) << QSize(500, 100) << QSize(500, 240);
    }

    void sizeAndCentre()
    {
        QFETCH(QSize, capture);
        QFETCH(QSize, picture);
        QFETCH(QSize, area);
        TPreviewWindow window;
        window.LoadResult(WriteAnimation("size.gif", picture.width(), picture.height()));
        window.SetCaptureSize(capture);
        RunModal(window, [&] {
            // Wider only where the row of buttons needs it.
            const int buttonRow = window.btnOk->geometry().right() + 17;
            QVERIFY(buttonRow > window.btnSend->geometry().right() + 7);
            QCOMPARE(window.minimumWidth(), buttonRow);
            const int frame = 2 * window.picturePanel->frameWidth();
            QCOMPARE(PictureArea(window).size(), QSize(qMax(area.width(), buttonRow - frame), area.height()));
            area = PictureArea(window).size();
            QCOMPARE(window.bottomPanel->height(), 46);
            QCOMPARE(window.bottomPanel->geometry().bottom(), window.height() - 1);
            const QRect shown = window.pictureView->geometry();
            QCOMPARE(shown.size(), picture);  // never scaled
            QCOMPARE(shown.topLeft(), PictureArea(window).topLeft()
                                          + QPoint((area.width() - picture.width()) / 2,
                                                   (area.height() - picture.height()) / 2));
            // Centred on the desktop.
            const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
            QCOMPARE(window.x(), desktop.left() + (desktop.width() - window.width()) / 2);
            QCOMPARE(window.y(), desktop.top() + (desktop.height() - window.height()) / 2);
            // OK keeps its place at the right edge.
            QCOMPARE(window.btnOk->geometry().right(), window.bottomPanel->width() - 17);
        });
    }

    // The picture stays centred and unscaled when the window is resized; a window smaller than
    // the picture shows the picture's middle part. The window keeps room for its buttons.
    void resizingKeepsThePictureCentred()
    {
        TPreviewWindow window;
        window.LoadResult(WriteAnimation("resize.gif", 300, 200));
        window.SetCaptureSize(QSize(320, 240));
        RunModal(window, [&] {
            for (QSize size : {QSize(600, 500), QSize(200, 150)}) {
                window.resize(size);
                const QRect area = PictureArea(window);
                const QRect shown = window.pictureView->geometry();
                QCOMPARE(shown.size(), QSize(300, 200));
                QCOMPARE(shown.center() - area.center(), QPoint(0, 0));
            }
            QVERIFY(window.pictureView->y() < 0);
            QCOMPARE(window.width(), window.minimumWidth());
            QVERIFY(window.btnOk->x() > window.btnSend->geometry().right());
        });
    }

    // A picture larger than the desktop gets a window no larger than the desktop.
    void hugePictureFitsTheDesktop()
    {
        const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
        TPreviewWindow window;
        window.LoadResult(WriteAnimation("huge.gif", desktop.width() + 200, desktop.height() + 100));
        RunModal(window, [&] {
            QVERIFY(window.width() <= desktop.width());
            QVERIFY(window.height() <= desktop.height());
            QCOMPARE(window.pictureView->size(), QSize(desktop.width() + 200, desktop.height() + 100));
        });
    }

    // The animation plays in the window: the colour in the picture's middle changes.
    void thePicturePlays()
    {
        TPreviewWindow window;
        window.LoadResult(WriteAnimation("plays.gif", 40, 30));
        window.SetCaptureSize(QSize(320, 240));
        QSet<QRgb> seen;
        RunModal(window, [&] {
            QElapsedTimer timer;
            timer.start();
            while (seen.size() < 2 && timer.elapsed() < 10000) {
                const QImage shown = window.pictureView->grab().toImage();
                seen.insert(shown.pixel(20, 15));
                QTest::qWait(20);
            }
        });
        QVERIFY(seen.contains(qRgb(255, 0, 0)));
        QVERIFY(seen.contains(qRgb(0, 255, 0)));
    }

    void loadingAFileThatIsNoGifKeepsThePicture()
    {
        TPreviewWindow window;
        const QString good = WriteAnimation("good.gif", 20, 10);
        window.LoadResult(good);
        QFile bad(FDir.filePath("bad.gif"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
        bad.close();
        for (const QString& path : {bad.fileName(), FDir.filePath("missing.gif")})
            QVERIFY_THROWS_EXCEPTION(std::exception, window.LoadResult(path));
        QCOMPARE(window.ResultFile, good);
        QVERIFY(window.pictureView->Picture());
        QCOMPARE(window.pictureView->Picture()->GetWidth(), 20);
    }

    // Delete asks first; only Yes releases the picture and deletes the file, and what happened
    // is reported truthfully.
    void deleteAnswers_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("goneBefore");  // the file vanished behind the window's back
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("no") << false << false << QString() << QString();
        QTest::newRow("yes") << true << false << "Success!"
                             << "File has been deleted!";
        QTest::newRow("yes, deletion fails") << true << true << "Error!"
                                             << "File \"%1\" could not be deleted: ";
    }

    void deleteAnswers()
    {
        QFETCH(bool, yes);
        QFETCH(bool, goneBefore);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        const QString path = WriteAnimation("delete.gif", 16, 16);
        TPreviewWindow window;
        window.LoadResult(path);
        if (goneBefore)
            QVERIFY(QFile::remove(path));
        TDialogAnswerer answers;
        answers.Push(TDialogAnswer::Button(yes ? TMsgResult::Yes : TMsgResult::No));
        QSignalSpy deleted(&window, &TPreviewWindow::ResultDeleted);  // what the main window hears
        bool stillOpen = false;
        RunModal(window, [&] {
            window.btnDel->click();
            stillOpen = window.isVisible();
        });
        const auto requests = answers.Requests();
        QVERIFY(!requests.empty());
        QCOMPARE(requests[0].Text, QString("Do you want to delete this result?"));
        QCOMPARE(requests[0].Caption, QString("Confirmation"));
        QCOMPARE(requests[0].Buttons, TMsgButtons::YesNo);
        QCOMPARE(requests[0].Icon, TMsgIcon::Warning);
        QCOMPARE(requests[0].Owner, &window);
        if (!yes) {
            QCOMPARE(requests.size(), size_t(1));
            QVERIFY(stillOpen);
            QVERIFY(QFile::exists(path));
            QVERIFY(window.pictureView->Picture());
            QVERIFY(window.actCopy->isEnabled());
            QCOMPARE(deleted.count(), 0);
            return;
        }
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(requests[1].Caption, caption);
        const QString expected = goneBefore ? text.arg(window.ResultFile) : text;
        QVERIFY2(requests[1].Text.startsWith(expected), qPrintable(requests[1].Text));
        QCOMPARE(requests[1].Icon, goneBefore ? TMsgIcon::Error : TMsgIcon::Information);
        QVERIFY(!stillOpen);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!window.pictureView->Picture());
        QVERIFY(!window.actCopy->isEnabled());
        // Only a file that is gone is announced as deleted.
        QCOMPARE(deleted.count(), goneBefore ? 0 : 1);
        if (!goneBefore)
            QCOMPARE(deleted[0][0].toString(), path);
    }

    // Copy puts the file's bytes on the clipboard as an animated GIF, with the file's address.
    void copyPutsTheAnimationOnTheClipboard()
    {
        const QString path = WriteAnimation("copy.gif", 24, 12);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        TPreviewWindow window;
        window.LoadResult(path);
        QGuiApplication::clipboard()->clear();
        RunModal(window, [&] {
            QVERIFY(window.pictureView->actions().contains(window.actCopy));  // its context menu
            QCOMPARE(window.actCopy->shortcut(), QKeySequence(QKeySequence::Copy));
            QCOMPARE(window.actCopy->text(), QString("&Copy"));
            window.actCopy->trigger();
        });
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->data("image/gif"), bytes);
        QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
        QCOMPARE(data->data("x-special/gnome-copied-files"),
                 "copy\n" + QUrl::fromLocalFile(path).toEncoded());
    }

    // "Open in explorer" without a file manager on the session bus: the file's folder opens
    // with the desktop's handler (a stand-in xdg-open records what it was given).
    void openInExplorerWithoutAFileManager()
    {
        const QString path = WriteAnimation("explore.gif", 8, 8);
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        TStandInProgram xdgOpen("xdg-open");
        TPreviewWindow window;
        window.LoadResult(path);
        RunModal(window, [&] { window.btnExp->click(); });
        if (!bus.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        QCOMPARE(xdgOpen.Arguments(), QStringList{FDir.path()});
    }

    // "Send to..." runs the send flow on the shown file: here the copy into a folder.
    void sendToCopiesTheShownFile()
    {
        const QString path = WriteAnimation("send.gif", 8, 8);
        QTemporaryDir drive;
        TSendToDialog sendTo;
        TMailEditor mailEditor;
        TPreviewWindow window;
        window.SetSendDialogs(&sendTo, &mailEditor);
        window.LoadResult(path);
        TDialogAnswerer answers;
        answers.Push(TDialogAnswer::Accept(drive.path()));    // the folder
        answers.Push(TDialogAnswer::Button(TMsgResult::Ok));  // the success message
        QTimer chooseDrive;
        connect(&chooseDrive, &QTimer::timeout, this, [&] {
            if (!sendTo.isVisible())
                return;
            sendTo.rbSendDev->click();
            sendTo.btnOk->click();
        });
        chooseDrive.start(10);
        RunModal(window, [&] { window.btnSend->click(); });
        const auto requests = answers.Requests();
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(requests[0].Kind, TDialogKind::Folder);
        QCOMPARE(requests[1].Caption, QString("Success!"));
        QFile source(path), copy(drive.filePath("send.gif"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), source.readAll());
    }
};

QTEST_MAIN(TestPreviewWindow)
#include "test_preview_window.moc"
