// Code-page conversions of the RTF reader and writer: the bytes of \'hh escapes to text, and
// text to the GBK bytes written as the fallback of \uN. Qt 6 has no GBK codec, so both go
// through glibc's iconv; GBK is read as GB18030, its superset.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace RtfCodec {

// The Windows code page of an RTF font character set (\fcharsetN). 0 for the sets that have
// none of their own (ANSI, DEFAULT, SYMBOL), for which the document's \ansicpg applies.
int codePageOfCharset(int charset);

// Appends the text of bytes in a Windows code page to out. 936 (GBK) reads as GB18030; an
// unknown code page reads as Windows-1252. A byte that starts no valid character, and an
// incomplete character at the end, each give U+FFFD.
void decodeAppend(int codePage, QByteArrayView bytes, QString& out);
QString decode(int codePage, QByteArrayView bytes);

// The two-byte GBK code of a UTF-16 unit at or above 0x80 (lead byte high, trail byte low), 0
// when GBK has none. decode(936, ...) reads the two bytes back to the same unit. Looked up in a
// table of the calling thread, without allocating.
quint16 gbkCode(char16_t unit);

}  // namespace RtfCodec
