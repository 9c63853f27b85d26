#pragma once

#include <QString>

#include <stdexcept>

// The one kind of error that crosses layers: a number the caller can act on and a description
// for the person. Engine errors, dialog cancels (32755) and tree errors all arrive this way.
class NumberedError : public std::runtime_error
{
public:
    NumberedError(int number, const QString &description)
        : std::runtime_error(description.toStdString())
        , number_(number)
        , description_(description)
    {}

    int number() const { return number_; }
    const QString &description() const { return description_; }

private:
    int number_;
    QString description_;
};

// Numbers raised by the desktop stand-ins themselves.
namespace ErrorNumber {
inline constexpr int Overflow = 6;
inline constexpr int CancelSelected = 32755;
inline constexpr int IndexOutOfBounds = 35600;
inline constexpr int ElementNotFound = 35601;
inline constexpr int KeyNotUnique = 35602;
inline constexpr int FileAccess = 75;
} // namespace ErrorNumber
