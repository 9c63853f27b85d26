#pragma once

#include <QString>

#include <stdexcept>

// The one kind of error that crosses layers: a number the caller can act on and a description
// for the person. Engine errors, dialog cancels (32755), tree and printer errors all arrive this way.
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

// Every number the program raises. A number keeps its meaning in every version, so that a person who reports
// "Error Number:  3051" names one fault, whichever version showed it.
namespace ErrorNumber {
// A move the tree cannot make (the top-level node, or a node under itself), or a new order of a node's children
// that names a child twice or none.
inline constexpr int InvalidArgument = 5;
// A number that does not fit: a node beyond the tree's 16-bit numbering, a Key or Cat beyond 16 bits
// in a file, or more rows in a file than a tree can hold.
inline constexpr int Overflow = 6;
// Memory ran out, in the engine or anywhere in reading or writing a listing.
inline constexpr int OutOfMemory = 7;
// The files: a file that cannot be deleted, renamed or synced.
inline constexpr int FileAccess = 75;
// A list box asked for an entry it does not have.
inline constexpr int InvalidIndex = 381;
// The printer could not start, continue or finish a document.
inline constexpr int PrinterError = 482;

// The database engine.
inline constexpr int EngineError = 3000;
inline constexpr int NoCurrentRecord = 3021;
inline constexpr int FileNotFound = 3024;
inline constexpr int DiskFull = 3026;
inline constexpr int ReadOnly = 3027;
// A file past what the engine reads: larger than any listing, rows that give more text than the file holds,
// table definitions past the engine's memory for a file, or longer to read than the engine's read time.
inline constexpr int ResourceExceeded = 3035;
inline constexpr int DiskError = 3043;
// A folder that does not exist.
inline constexpr int PathNotFound = 3044;
inline constexpr int Corrupt = 3049;
inline constexpr int Locked = 3050;
inline constexpr int CannotOpen = 3051;
inline constexpr int TableNotFound = 3078;
// A text longer than the program's text limit.
inline constexpr int FieldTooSmall = 3163;
inline constexpr int AlreadyExists = 3204;
inline constexpr int FieldNotFound = 3265;
inline constexpr int NotADatabase = 3343;
inline constexpr int TypeMismatch = 3464;

// The file dialog, when the person cancels it.
inline constexpr int CancelSelected = 32755;

// The tree's node collection. KeyNotUnique is also what a listing file gives whose categories share a
// number: rebuilding it would give the tree two equal keys.
inline constexpr int IndexOutOfBounds = 35600;
inline constexpr int ElementNotFound = 35601;
inline constexpr int KeyNotUnique = 35602;
} // namespace ErrorNumber
