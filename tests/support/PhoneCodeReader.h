#pragma once

#include "desktop/qt/QtPhoneCodeBox.h"

#include <QImage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// What a camera's reader makes of a code as the dialog draws it: the text zbarimg decodes, or what went wrong.
inline QString decodedPicture(const QImage &picture)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("code.png"));
    if (!picture.save(file))
        return QStringLiteral("(not saved)");
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), file});
    if (!zbar.waitForFinished(30000) || zbar.exitCode() != 0)
        return QStringLiteral("(not read: %1)").arg(QString::fromUtf8(zbar.readAllStandardError()));
    QString text = QString::fromUtf8(zbar.readAllStandardOutput());
    // zbarimg ends each code it read with a line break of its own.
    text.chop(1);
    return text;
}

inline QString decodedCode(const PhoneCode &code)
{
    return decodedPicture(QtPhoneCodeBox::picture(code, QtPhoneCodeBox::moduleSizeFor(code)));
}
