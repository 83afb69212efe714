#pragma once

#include <QByteArray>
#include <QString>

// Texts are stored and measured in the GBK code page: a Chinese character takes two bytes,
// an ASCII character one. These helpers convert through iconv (glibc).
namespace crm::gbk {

QByteArray encode(const QString& text);  // characters GBK cannot hold become '?'
QString decode(const QByteArray& bytes); // invalid sequences become U+FFFD
int byteLength(const QString& text);
// The longest prefix of text that fits in maxBytes GBK bytes, never splitting a character.
QString leftBytes(const QString& text, int maxBytes);
// Whether GBK holds every character of the text.
bool fits(const QString& text);
// The first character of text that GBK cannot hold (both halves of a pair outside the basic
// plane); empty when it holds them all.
QString firstUnfit(const QString& text);
bool isValidUtf8(const QByteArray& bytes);
// File content as UTF-8 when it is valid UTF-8, otherwise as GBK.
QString decodeUtf8OrGbk(const QByteArray& bytes);

} // namespace crm::gbk
