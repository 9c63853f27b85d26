#pragma once

#include <QString>

#include <ostream>

// A failed comparison shows a text as text. Include it before GoogleTest.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
