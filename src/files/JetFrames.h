#pragma once

// What the Jet reader program writes on its standard output: a run of frames, each one kind byte,
// a 4-byte little-endian payload length and the payload. Per table asked for: Table (its name) or
// Missing (its name), then one Column per column, then per row a Row frame followed by one value
// frame per column. End closes the output, so a reader cut off mid-way is told apart from a short one.
namespace JetFrames {
enum Kind : char
{
    Table = 'T',
    Missing = 'M',
    Column = 'C',
    Row = 'R',
    Null = 'N',
    Integer = 'I', // 8 bytes, little-endian, two's complement
    Real = 'D',    // the decimal text of the number
    Text = 'S',    // UTF-8
    Bytes = 'B',
    End = 'E',
};
inline constexpr unsigned headerSize = 5;
} // namespace JetFrames
