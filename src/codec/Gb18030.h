// GB18030's two-byte codes (lead byte 0x81-0xFE, trail byte 0x40-0x7E or 0x80-0xFE) and the
// UTF-16 units glibc's iconv reads and writes them as, in tables, both ways. Text of ASCII and
// two-byte codes is most of what the program reads and writes as GB18030 (or GBK, its subset);
// the rest (four-byte codes, surrogate pairs, bad bytes) is left to the caller's iconv.
#pragma once

#include <QString>
#include <QtGlobal>

#include <iconv.h>

namespace Gb18030 {

// Appends the text of bytes that hold only ASCII and two-byte codes, as iconv reads them
// (GB18030 keeps no state from one code to the next). False, with out as it was, for any other
// bytes: a four-byte code, a byte that starts no character, a code cut short at the end, or a
// code iconv reads as other than one unit. Safe on any thread: the table is made once.
bool appendTwoByteText(const char* bytes, qsizetype size, QString& out);

// The two-byte codes (lead byte high, trail byte low) iconv writes for UTF-16 units, in a table
// of the calling thread (the export encodes on several threads at once), each unit asked of
// iconv on its first use there. Taken once for a run of units and used on that thread only.
class TwoByteCodes {
public:
    TwoByteCodes();

    // The code of a unit, 0 when iconv writes anything else for it: a unit below 0x80, a
    // four-byte code (U+FFFF among them), or nothing (a surrogate).
    quint16 operator()(char16_t unit) const {
        const quint16 entry = m_table[unit];
        if (entry == kUnknown) return fill(unit);
        return entry == kNone ? 0 : entry;
    }

private:
    static constexpr quint16 kUnknown = 0, kNone = 1;  // no two-byte code is below 0x8140
    quint16 fill(char16_t unit) const;
    quint16* m_table;
};

// The calling thread's iconv descriptor from UTF-16 (little-endian) to GB18030, for what has no
// two-byte code: opened on first use, closed when the thread ends; kNoEncoder when iconv cannot
// convert at all. GB18030 keeps no state from one character to the next, so every user on the
// thread shares it, resetting it before each conversion.
iconv_t threadEncoder();
inline const iconv_t kNoEncoder = reinterpret_cast<iconv_t>(-1);

}  // namespace Gb18030
