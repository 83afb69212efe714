#pragma once

#include <QString>

namespace crm {

// The stored form of the four connection values in Config.ini: the value's bytes in upper-case
// hexadecimal, reversed, with one filler character in front of every digit.
QString UnscrambleConfigValue(const QString& text);
// The inverse, for the configuration tools. The value is stored in GBK bytes, as peers expect.
QString ScrambleConfigValue(const QString& value);

} // namespace crm
