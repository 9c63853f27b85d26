#pragma once

#include <QString>
#include <QStringList>

// Who Sorvix belongs to and how to reach them: the print footer and the About box say it.
namespace ProductNotice {
inline const QString ownership = QStringLiteral("Sorvix (c) 2026 the Sorvix developers.");
inline const QStringList lines{
    QStringLiteral("Sorvix 32-1.0"),
    ownership,
    QStringLiteral("Sorvix keeps a master list of categories and items and prints what you pick from it."),
    // Sorvix reaches people through packages and copies of all kinds: the one place that holds for everyone is
    // the one each person got it from.
    QStringLiteral("Questions, ideas and reports of faults are welcome at the place you got Sorvix from."),
};
} // namespace ProductNotice
