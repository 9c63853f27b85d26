/*
 * Shows the Selected List as one or more QR codes for a phone to read. The groups are first cut
 * into pieces of text by their size in UTF-8 bytes, then each piece is encoded as a code of its
 * own, and the codes are shown together with the whole text. Groups are kept whole where they fit
 * in a piece, and one too long is split between entries, or inside an entry as a last resort.
 */
#include "selected/SendToPhone.h"

#include "document/MainState.h"
#include "document/Messages.h"
#include "model/NumberedError.h"

#include <qrencode.h>

#include <memory>

namespace {
// The longest heading a piece repeats, so that every piece keeps room for its entries.
constexpr qsizetype maxHeading = 500;

// The limit is in bytes, not characters: "é" is one QChar but two bytes.
qsizetype utf8Size(QStringView text)
{
    return text.toUtf8().size();
}

// Collects groups into pieces: current_ is the piece being filled, and currentBytes_ is its UTF-8
// size, so the two change only together, in append and finish.
class Pieces
{
public:
    explicit Pieces(int maxBytes)
        : maxBytes_(maxBytes)
    {}

    // Tries three ways in turn: after what the open piece holds, alone in a new piece, and split
    // over several. The last piece stays open, so the next group may still join it.
    void addGroup(const SelectedListText::Group &group)
    {
        const QString text = SelectedListText::plainText(group);
        const qsizetype bytes = utf8Size(text);
        // The line feed that makes the blank line between two groups of one piece.
        const qsizetype separator = current_.isEmpty() ? 0 : 1;
        if (currentBytes_ + separator + bytes <= maxBytes_) {
            if (separator)
                append(QStringLiteral("\n"), 1);
            append(text, bytes);
            return;
        }
        finish();
        if (bytes <= maxBytes_) {
            append(text, bytes);
            return;
        }
        const QString heading = SelectedListText::oneLine(group.heading.left(maxHeading)) + QLatin1Char('\n');
        const QString continued = heading.chopped(1) + QStringLiteral(" (continued)\n");
        append(heading, utf8Size(heading));
        bool holdsEntries = false;
        for (const QString &entry : group.entries) {
            QString line = SelectedListText::oneLine(entry) + QLatin1Char('\n');
            qsizetype lineBytes = utf8Size(line);
            // Moves a whole entry on rather than cutting it, but only if the piece holds one
            // already; after a bare heading a new piece would gain nothing. With a limit of 30,
            // "Fruit" and a line of 20 bytes make 26, so a line of 10 goes to the next piece,
            // after the 18 bytes of "Fruit (continued)".
            if (holdsEntries && currentBytes_ + lineBytes > maxBytes_) {
                finish();
                append(continued, utf8Size(continued));
            }
            // A line longer than a whole code goes on in the next one.
            while (currentBytes_ + lineBytes > maxBytes_) {
                const QString cut = longestFitting(line, maxBytes_ - currentBytes_);
                append(cut, utf8Size(cut));
                finish();
                append(continued, utf8Size(continued));
                line = line.mid(cut.size());
                lineBytes = utf8Size(line);
            }
            append(line, lineBytes);
            holdsEntries = true;
        }
    }

    QStringList take()
    {
        finish();
        return std::move(pieces_);
    }

private:
    void append(const QString &text, qsizetype bytes)
    {
        current_ += text;
        currentBytes_ += bytes;
    }
    void finish()
    {
        if (!current_.isEmpty())
            pieces_.append(current_);
        current_.clear();
        currentBytes_ = 0;
    }
    // At least one character, never half of a surrogate pair.
    static QString longestFitting(const QString &line, qsizetype room)
    {
        // With room for 5 bytes, "aé€" gives "aé": 1 and 2 bytes fit, and 3 more would make 6. The
        // first character is taken even without room, or the caller's loop would not end.
        qsizetype length = 0;
        qsizetype bytes = 0;
        while (length < line.size()) {
            const qsizetype step = line[length].isHighSurrogate() && length + 1 < line.size() ? 2 : 1;
            const qsizetype stepBytes = utf8Size(QStringView(line).mid(length, step));
            if (length > 0 && bytes + stepBytes > room)
                break;
            length += step;
            bytes += stepBytes;
        }
        return line.left(length);
    }

    qsizetype maxBytes_;
    QStringList pieces_;
    QString current_;
    qsizetype currentBytes_ = 0;
};

struct CodeDeleter
{
    void operator()(QRcode *code) const { QRcode_free(code); }
};
struct InputDeleter
{
    void operator()(QRinput *input) const { QRinput_free(input); }
};
// The ECI number of UTF-8: without it, readers guess the bytes' encoding.
constexpr unsigned utf8Eci = 26;
} // namespace

namespace PhoneCodes {
QStringList pieces(const std::vector<SelectedListText::Group> &groups, int maxBytes)
{
    Pieces pieces(maxBytes);
    for (const SelectedListText::Group &group : groups)
        pieces.addGroup(group);
    return pieces.take();
}

PhoneCode encode(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Version 0: the smallest code that holds the bytes.
    const std::unique_ptr<QRinput, InputDeleter> input(QRinput_new2(0, QR_ECLEVEL_M));
    std::unique_ptr<QRcode, CodeDeleter> code;
    // The ECI header has to go in before the bytes it describes. A failure at any step leaves code
    // null, which the one check below reports.
    if (input && QRinput_appendECIheader(input.get(), utf8Eci) == 0 &&
        QRinput_append(input.get(), QR_MODE_8, static_cast<int>(bytes.size()),
                       reinterpret_cast<const unsigned char *>(bytes.constData())) == 0)
        code.reset(QRcode_encodeInput(input.get()));
    if (!code)
        throw NumberedError(ErrorNumber::Overflow, QStringLiteral("The text does not fit a QR code."));
    PhoneCode phoneCode;
    phoneCode.width = code->width;
    phoneCode.text = text;
    const auto modules = static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width);
    phoneCode.modules.resize(modules);
    // Only the lowest bit of a module's byte tells dark from light; the others carry the library's
    // own marks. The modules go row by row, 441 of them for a width of 21.
    for (std::size_t i = 0; i < modules; ++i)
        phoneCode.modules[i] = (code->data[i] & 1) != 0;
    return phoneCode;
}
} // namespace PhoneCodes

void sendToPhone(MainState &state)
{
    const std::vector<SelectedListText::Group> groups = SelectedListText::groupsToCopy(state);
    if (groups.empty()) {
        state.desktop.messageBox().show(QStringLiteral("The Selected List is empty: there is nothing to send."),
                                        MessageCode::Information, Messages::editTitle);
        return;
    }
    // Every piece is encoded before the box opens, so a failure shows the error and not part of
    // the list.
    std::vector<PhoneCode> codes;
    try {
        for (const QString &piece : PhoneCodes::pieces(groups))
            codes.push_back(PhoneCodes::encode(piece));
    } catch (const NumberedError &error) {
        Messages::showError(state.desktop.messageBox(), error);
        return;
    }
    state.desktop.phoneCodeBox().show(codes, SelectedListText::plainText(groups),
                                      QStringLiteral("Sorvix:  Send to Phone"));
}
