#pragma once

#include "host/Text.h"

#include <QString>

// The window's edge: GBK bytes and what Qt shows, converted by Qt's own GBK
// codec as the window always has. Bytes that are not valid GBK become
// replacement characters on the way in; the controls keep the original bytes
// so that a program write reads back unchanged.
QString GbkToQString(const Text &bytes);
Text QStringToGbk(const QString &text);
