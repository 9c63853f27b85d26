#pragma once

#include "desktop/PhoneCodeBox.h"
#include "selected/SelectedListText.h"

#include <QStringList>

#include <vector>

struct MainState;

namespace PhoneCodes {
// The most a code of the largest size (version 40) holds as bytes, with error correction level M, after the mark
// that says they are UTF-8.
inline constexpr int maxBytes = 2329;

// The text in pieces of at most maxBytes bytes of UTF-8, each a run of whole groups: a group is cut only when it
// alone does not fit, and then each further piece starts with its heading marked "(continued)". Pieces of whole
// groups, joined with a blank line between them, give the plain text back.
QStringList pieces(const std::vector<SelectedListText::Group> &groups, int maxBytes = PhoneCodes::maxBytes);
// Throws NumberedError when a piece does not fit a code.
PhoneCode encode(const QString &text);
} // namespace PhoneCodes

// File > Send to Phone...: shows what Copy would copy as QR codes.
void sendToPhone(MainState &state);
