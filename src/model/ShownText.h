#pragma once

#include <QString>

// A person's text as the program shows and prints it beside texts of its own. Text that holds right-to-left
// letters or the characters that steer bidirectional order is set apart as an isolate (FSI ... PDI), so that it
// cannot reorder what stands around it, and each steering character in it is shown by its name, so that an
// override cannot make "exe.txt" read "txt.exe". Other text, the usual, is shown as it is. The text kept is
// never changed.
namespace ShownText {
inline QString of(const QString &text)
{
    // Nothing below the Hebrew block is right-to-left or steers the order.
    bool plain = true;
    for (const QChar c : text)
        plain = plain && c.unicode() < 0x0590;
    if (plain)
        return text;
    QString shown(QChar(0x2068));
    shown.reserve(text.size() + 2);
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirLRE:
            shown += QStringLiteral("<LRE>");
            break;
        case QChar::DirRLE:
            shown += QStringLiteral("<RLE>");
            break;
        case QChar::DirLRO:
            shown += QStringLiteral("<LRO>");
            break;
        case QChar::DirRLO:
            shown += QStringLiteral("<RLO>");
            break;
        case QChar::DirPDF:
            shown += QStringLiteral("<PDF>");
            break;
        case QChar::DirLRI:
            shown += QStringLiteral("<LRI>");
            break;
        case QChar::DirRLI:
            shown += QStringLiteral("<RLI>");
            break;
        case QChar::DirFSI:
            shown += QStringLiteral("<FSI>");
            break;
        case QChar::DirPDI:
            shown += QStringLiteral("<PDI>");
            break;
        default:
            shown += c;
        }
    }
    shown += QChar(0x2069);
    return shown;
}
} // namespace ShownText
