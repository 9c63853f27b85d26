#pragma once

// The longest text the program keeps, in UTF-16 units as QString counts them: a node's label, a Selected
// List entry, a typed line, a text read from a listing file. It keeps every row quick to draw and every
// listing file within a size the program reads in a moment.
inline constexpr int MaxTextLength = 4096;
