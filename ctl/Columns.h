#pragma once

#include <string>

// How wide UTF-8 text shows on a terminal: most characters take one column,
// the wide ones of East Asia (Chinese, full-width forms) two, combining marks
// none. Text that is no UTF-8 counts a column a byte.
int Columns(const std::string &utf8);

// The text cut to at most columns, with "…" where it was cut; no character
// is cut in half.
std::string FitColumns(const std::string &utf8, int columns);

// The text cut to columns, then filled up with blanks to them.
std::string PadColumns(const std::string &utf8, int columns);
