/*
 * Decodes and encodes GB18030 two-byte codes through tables filled from glibc iconv. twoByteTable
 * is built once, row by row, and appendTwoByteText uses it to decode ASCII and two-byte text
 * without calling iconv. For the other direction, TwoByteCodes keeps one table per thread with one
 * entry for each UTF-16 unit, filled the first time a unit is looked up through threadEncoder's
 * per-thread descriptor.
 */
#include "codec/Gb18030.h"

#include <iconv.h>
#include <iterator>
#include <vector>

namespace Gb18030 {

namespace {

// The two-byte codes by (lead - 0x81) * kTrailCount + (trail - 0x40), each the one UTF-16 unit
// iconv reads it as, or 0 when iconv reads it otherwise (not at all, or as more than one unit;
// no code reads as U+0000). Made once, a row of codes per iconv call.
constexpr int kTrailCount = 0xFF - 0x40;
using TwoByteTable = std::vector<char16_t>;

const TwoByteTable& twoByteTable() {
    static const TwoByteTable table = [] {
        // The table has 126 lead rows of 191 slots each. Trail 0x7F has a slot but is never
        // filled, so it stays 0.
        TwoByteTable t(size_t(0xFE - 0x81 + 1) * kTrailCount, 0);
        const iconv_t cd = iconv_open("UTF-16LE", "GB18030");
        // If iconv cannot open this conversion, the table stays all zero, and appendTwoByteText
        // returns false for any byte of 0x80 or more.
        if (cd == reinterpret_cast<iconv_t>(-1)) return t;
        const auto one = [cd](const char* in, size_t inSize, char16_t* out, size_t outUnits) -> size_t {
            // Each conversion starts from a reset state, so a failed call leaves nothing behind
            // for the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            char* src = const_cast<char*>(in);
            char* dst = reinterpret_cast<char*>(out);
            size_t dstLeft = outUnits * 2;
            // Any failure, such as a bad code or a full output buffer, counts as no units written,
            // which sends the row to the per-code pass.
            if (iconv(cd, &src, &inSize, &dst, &dstLeft) == static_cast<size_t>(-1)) return 0;
            return outUnits - dstLeft / 2;
        };
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            // Each row holds 190 codes: trails 0x40 to 0xFE, with 0x7F skipped.
            char row[2 * kTrailCount];
            int codes = 0;
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) continue;
                row[2 * codes] = char(lead);
                row[2 * codes + 1] = char(trail);
                ++codes;
            }
            char16_t units[2 * kTrailCount + 8];
            char16_t* slot = t.data() + size_t(lead - 0x81) * kTrailCount;
            // A row that reads as one unit a code is taken whole; any other row code by code.
            if (one(row, size_t(2 * codes), units, std::size(units)) == size_t(codes)) {
                int k = 0;
                for (int trail = 0x40; trail <= 0xFE; ++trail)
                    if (trail != 0x7F) slot[trail - 0x40] = units[k++];
                continue;
            }
            for (int k = 0; k < codes; ++k) {
                char16_t unit[4];
                // Each code is converted on its own, and its slot is chosen by its trail byte. A
                // code that fails or gives two units keeps 0.
                if (one(row + 2 * k, 2, unit, 4) == 1) slot[uchar(row[2 * k + 1]) - 0x40] = unit[0];
            }
        }
        iconv_close(cd);
        return t;
    }();
    return table;
}

// An iconv descriptor, opened on first use and closed with its owner.
class Encoder {
public:
    Encoder() = default;
    ~Encoder() {
        // The descriptor is closed only if get ever opened one.
        if (m_cd != kNoEncoder) iconv_close(m_cd);
    }
    Q_DISABLE_COPY(Encoder)
    iconv_t get() {
        // If the open fails, the value is kNoEncoder, so every later get tries to open it again.
        if (m_cd == kNoEncoder) m_cd = iconv_open("GB18030", "UTF-16LE");
        return m_cd;
    }

private:
    iconv_t m_cd = kNoEncoder;
};

}  // namespace

iconv_t threadEncoder() {
    // One descriptor per thread, closed by Encoder's destructor when the thread ends.
    thread_local Encoder instance;
    return instance.get();
}

bool appendTwoByteText(const char* bytes, qsizetype size, QString& out) {
    const TwoByteTable& table = twoByteTable();
    const qsizetype before = out.size();
    out.resize(before + size);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data()) + before;
    char16_t* d = begin;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    for (qsizetype i = 0; i < size;) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            *d++ = b;
            ++i;
            continue;
        }
        // A lead byte in the last position gets trail 0, which is below 0x40, so the text is
        // rejected.
        const unsigned char trail = i + 1 < size ? s[i + 1] : 0;
        // Trail 0xFF would index 191 past the row's start, which is the next row's first slot, so
        // it is rejected here along with the bytes that lead no two-byte code.
        const char16_t unit = b == 0x80 || b == 0xFF || trail < 0x40 || trail == 0x7F || trail == 0xFF
                                  ? 0
                                  : table[size_t(b - 0x81) * kTrailCount + (trail - 0x40)];
        if (unit == 0) {
            out.truncate(before);
            return false;
        }
        *d++ = unit;
        i += 2;
    }
    out.truncate(before + (d - begin));
    return true;
}

TwoByteCodes::TwoByteCodes() {
    // All TwoByteCodes objects on one thread share this table, so a unit looked up once is cached
    // for the rest of the thread's life.
    thread_local std::vector<quint16> table(0x10000, kUnknown);
    m_table = table.data();
}

quint16 TwoByteCodes::fill(char16_t unit) const {
    quint16& entry = m_table[unit];
    // kNone is written first, so a unit that fails is marked and never sent to iconv again.
    entry = kNone;
    // ASCII and lone surrogates are never sent to iconv, so they stay kNone.
    const iconv_t cd = unit < 0x80 || (unit >= 0xD800 && unit <= 0xDFFF) ? kNoEncoder : threadEncoder();
    if (cd != kNoEncoder) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char16_t src = unit;
        char* in = reinterpret_cast<char*>(&src);
        size_t inLeft = sizeof(src);
        char dst[8];
        char* outPtr = dst;
        size_t outLeft = sizeof(dst);
        // Only output of exactly two bytes is kept, packed with the lead byte high. Four-byte
        // output leaves the entry at kNone.
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && sizeof(dst) - outLeft == 2)
            entry = quint16((uchar(dst[0]) << 8) | uchar(dst[1]));
    }
    return entry == kNone ? 0 : entry;
}

}  // namespace Gb18030
