#pragma once

#include <QString>

class FileDialog;
struct MainState;

// The file dialog as the listing commands set it up.
namespace ListingDialogs {
inline const QString filter = QStringLiteral("SX List: *.mdb|*.MDB");

FileDialog &prepareSave(MainState &state, const QString &title);
FileDialog &prepareOpen(MainState &state);
} // namespace ListingDialogs
