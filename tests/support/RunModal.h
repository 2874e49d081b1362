#pragma once
// Modal dialogs in the Qt Test suites.
#include <QDialog>
#include <QTimer>
#include <QtTest>

#include <functional>

// Shows Dialog modally and runs Act once it is up (the dialog must be visible by then); a
// dialog Act leaves open is cancelled. Returns what exec returns.
inline int RunModal(QDialog& dialog, const std::function<void()>& act)
{
    QTimer::singleShot(0, &dialog, [&dialog, act] {
        QVERIFY(dialog.isVisible());
        act();
        if (dialog.isVisible())
            dialog.reject();
    });
    return dialog.exec();
}
