/*
 * Normalizes typed text: TrimSpaces removes only half-width spaces, CharacterCount and
 * LeftCharacters treat a surrogate pair as one character, SanitizeIdentifier and
 * NormalizeAnswerText filter or map each character, and ParseLeadingNumber and LeadingWholeNumber
 * read a number from the text's start. emptyOrControlLed decides the blank cases, and plainDecimal
 * writes the parsed number back without exponent form.
 */
#include "core/KvoJiaMiStr.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace KvoJiaMiStr {

namespace {

// Empty, or starting with a character below the space (a tab, a line break): unlike IsBlank,
// a text led by a space counts as text here.
bool emptyOrControlLed(const QString& s) { return s.isEmpty() || s.at(0).unicode() < u' '; }

bool isAsciiDigit(char16_t u) { return u >= u'0' && u <= u'9'; }

// Plain decimal digits of v rounded to 15 significant digits, without exponent and without
// trailing zeros after the point.
QString plainDecimal(double v) {
    // 'g' may give exponent form, which is expanded here. For 1.5e-7: mantissa "1.5", exponent -7,
    // digits "15", out "0." + six zeros + "15" = "0.00000015". For 1.23e20: intLen 21, so "123"
    // plus eighteen zeros.
    const QString g = QString::number(v, 'g', 15);
    const qsizetype e = g.indexOf(QLatin1Char('e'));
    if (e < 0) return g;
    QString mantissa = g.left(e);
    const int exponent = g.mid(e + 1).toInt();
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative) mantissa.remove(0, 1);
    const QString digits = QString(mantissa).remove(QLatin1Char('.'));
    QString out;
    if (exponent >= 0) {
        const int intLen = exponent + 1;
        if (digits.size() <= intLen) {
            out = digits + QString(intLen - digits.size(), QLatin1Char('0'));
        } else {
            out = digits.left(intLen) + QLatin1Char('.') + digits.mid(intLen);
        }
    } else {
        out = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    // Zeros are stripped only after a point, so a whole number such as "1000" keeps its own.
    if (out.contains(QLatin1Char('.'))) {
        while (out.endsWith(QLatin1Char('0'))) out.chop(1);
        if (out.endsWith(QLatin1Char('.'))) out.chop(1);
    }
    return negative ? QLatin1Char('-') + out : out;
}

}  // namespace

QString TrimSpaces(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' ')) ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' ')) --e;
    return s.mid(b, e - b);
}

qsizetype CharacterCount(const QString& text) {
    qsizetype n = 0;
    // Each pair advances i twice but n once: "a😀" is 3 UTF-16 units, counted as 2.
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    return n;
}

QString LeftCharacters(const QString& text, qsizetype n) {
    qsizetype i = 0;
    // taken counts code points, not units: LeftCharacters("😀b", 1) stops at i = 2 and returns the
    // whole emoji.
    for (qsizetype taken = 0; i < text.size() && taken < n; ++i, ++taken)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    return text.left(i);
}

QString SanitizeIdentifier(const QString& text) {
    if (emptyOrControlLed(text)) return QString();
    QString s = text;
    s.remove(QChar(u'\u3000')).remove(QLatin1Char(' ')).remove(QLatin1Char('\''));
    // Checked again after removal: "  " turns empty here and gives "".
    if (emptyOrControlLed(s)) return QString();
    QString out;
    out.reserve(s.size());
    for (const QChar c : std::as_const(s)) {
        const char16_t u = c.unicode();
        // Anything in 0 to 256 other than ASCII letters and digits is dropped, such as "_", "-" or
        // "é".
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || isAsciiDigit(u) || u > 256) out.append(c);
    }
    return out;
}

QString NormalizeAnswerText(const QString& text) {
    if (emptyOrControlLed(text)) return QString();
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\u3000':
        case u' ':
        case u'\uFF0C':
        case u',':
        case u'\t':
        case u'\'': continue;
        case u'\u2015': out.append(QLatin1Char('-')); continue;
        case u'\uFF0B': out.append(QLatin1Char('+')); continue;
        case u'\u00B7':
        case u'\uFF0E': out.append(QLatin1Char('.')); continue;
        default: break;
        }
        // Full-width digits map by offset from U+FF10: U+FF13 becomes "3".
        if (u >= u'\uFF10' && u <= u'\uFF19')
            out.append(QChar(u'0' + (u - u'\uFF10')));
        else
            out.append(c);
    }
    return out;
}

QString ParseLeadingNumber(const QString& text) {
    // Lowered first so that "E" is seen as the exponent letter "e".
    QString s = TrimSpaces(text.toLower());
    if (emptyOrControlLed(s)) return QStringLiteral("0");
    int digits = 0;
    // Digits, ".", "+", "-" and "e" pass; at the first other character the text is cut when a
    // digit came before, or gives "" when none did. "12.5分" becomes "12.5"; "分12" gives "".
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        if (isAsciiDigit(u)) {
            ++digits;
            continue;
        }
        if (u == u'.' || u == u'+' || u == u'-' || u == u'e') continue;
        if (digits == 0) return QString();
        s.truncate(i);
        break;
    }
    // A decimal numeral: optional sign, digits with an optional point, optional exponent.
    static const QRegularExpression numeral(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)(e[+-]?[0-9]+)?$"));
    // Strings the scan let through but that are no numeral, such as "1.2.3", "e5" or "+-", give
    // "0".
    if (!numeral.match(s).hasMatch()) return QStringLiteral("0");
    bool ok = false;
    double v = s.toDouble(&ok);
    // An overflowing exponent such as "1e999" gives "0".
    if (!ok || !std::isfinite(v)) return QStringLiteral("0");
    if (v == 0.0) v = 0.0;  // no "-0"
    return plainDecimal(v);
}

int LeadingWholeNumber(const QString& text) {
    // Blanks first, then an optional sign, digits with an optional point and an exponent
    // that counts only when digits follow it: "7abc" is 7, "2.5" is 2.5, "1e2" is 100.
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isDigit = [&text](qsizetype k) { return text.at(k) >= u'0' && text.at(k) <= u'9'; };
    while (i < n && (text.at(i) == u' ' || text.at(i) == u'\t' || text.at(i) == u'\u3000')) ++i;
    const qsizetype start = i;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(i)) ++i, ++digits;
    if (i < n && text.at(i) == u'.') {
        ++i;
        while (i < n && isDigit(i)) ++i, ++digits;
    }
    // A lone sign or point holds no digits, so the result is 0.
    if (digits == 0) return 0;
    qsizetype end = i;
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text.at(j) == u'+' || text.at(j) == u'-')) ++j;
        // The exponent is taken only when a digit follows: "3e" and "3e+" both read as 3.
        if (j < n && isDigit(j)) {
            while (j < n && isDigit(j)) ++j;
            end = j;
        }
    }
    bool ok = false;
    const double value = text.mid(start, end - start).toDouble(&ok);
    if (!ok || !std::isfinite(value)) return 0;
    // In the default rounding mode "2.5" gives 2 and "3.5" gives 4.
    const double whole = std::nearbyint(value);  // halves to even
    constexpr double lo = std::numeric_limits<qint16>::min();
    constexpr double hi = std::numeric_limits<qint16>::max();
    // Clamped to -32768..32767: "1e9" gives 32767.
    return static_cast<int>(std::clamp(whole, lo, hi));
}

}  // namespace KvoJiaMiStr
