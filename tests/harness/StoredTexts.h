// Varied stored texts of the question columns, made from a seed, for the tests that compare two
// ways of reading them: RTF as the program's own writer stores it (fonts, sizes, colours, bold,
// italic, underline, raised and lowered text, alignment, empty paragraphs, tabs, line breaks),
// RTF of other writers (code-page escapes of several code pages, characters GB18030 writes in
// four bytes, \u with its fallback, pictures, skipped destinations, hidden text, double-byte
// properties, nested groups, stray and truncated escapes, unbalanced braces), plain text (line
// ends of every kind, full-width blanks, characters a document keeps apart), empty and Null.
#pragma once

#include "rtf/RtfFormat.h"
#include "rtf/RtfWriter.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <random>

namespace StoredTexts {

using Rng = std::minstd_rand;

// Whether a text holds a surrogate without its pair.
inline bool hasLoneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

inline int pick(Rng& rng, int n) { return int(rng() % unsigned(n)); }

// Chinese characters, ASCII and a character outside the BMP.
inline QString words(Rng& rng, int n) {
    static const QString kPieces[] = {u"中文"_qs, u"试题"_qs, u"abc"_qs, u" "_qs,   u"12"_qs,
                                      u"𠮷"_qs,   u"，"_qs,   u"　"_qs,  u"x-y"_qs, u"选择"_qs};
    QString s;
    for (int i = 0; i < n; ++i) s += kPieces[pick(rng, 10)];
    return s;
}

// RTF as the program's own writer stores it, of a document in defaultFont.
inline QString ownRtf(Rng& rng, const QFont& defaultFont) {
    QTextDocument doc;
    doc.setDefaultFont(defaultFont);
    QTextCursor c(&doc);
    const int blocks = 1 + pick(rng, 4);
    for (int b = 0; b < blocks; ++b) {
        if (b > 0) c.insertBlock();
        if (pick(rng, 4) == 0) {
            QTextBlockFormat bf;
            const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
            bf.setAlignment(aligns[pick(rng, 4)]);
            c.setBlockFormat(bf);
        }
        const int runs = pick(rng, 4);  // 0: an empty paragraph
        for (int r = 0; r < runs; ++r) {
            QTextCharFormat f;
            switch (pick(rng, 9)) {
            case 0: f.setFontWeight(QFont::Bold); break;
            case 1: f.setFontItalic(true); break;
            case 2: f.setFontUnderline(true); break;
            case 3: f.setForeground(QColor(pick(rng, 256), pick(rng, 256), pick(rng, 256))); break;
            case 4: f.setFontFamilies({pick(rng, 2) ? u"Liberation Serif"_qs : u"宋体"_qs}); break;
            case 5: f.setFontPointSize(6 + pick(rng, 40) / 2.0); break;
            case 6:
                f.setVerticalAlignment(pick(rng, 2) ? QTextCharFormat::AlignSuperScript
                                                    : QTextCharFormat::AlignSubScript);
                break;
            case 7: RtfFormat::setOffsetTwips(f, pick(rng, 2) ? 60 + pick(rng, 7) : -(40 + pick(rng, 13)), 12); break;
            default: break;
            }
            QString t = words(rng, 1 + pick(rng, 6));
            if (pick(rng, 5) == 0) t += QChar(pick(rng, 2) ? u'\t' : char16_t(QChar::LineSeparator));
            if (pick(rng, 7) == 0) t += QChar(QChar::Nbsp) + u"{\\}"_qs;
            c.insertText(t, f);
        }
    }
    return RtfWriter::write(doc);
}

// RTF as other writers store it: a header of one of several writers, then a body of random
// pieces of what such files hold.
inline QString foreignRtf(Rng& rng) {
    static const char* const kHeads[] = {
        // WordPad
        R"({\rtf1\ansi\ansicpg936\deff0{\fonttbl{\f0\fnil\fcharset134 \'cb\'ce\'cc\'e5;}{\f1\fswiss\fcharset0 Arial;}})"
        R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;})"
        "\r\n\\viewkind4\\uc1\\pard\\lang2052\\f0\\fs21 ",
        // Word, with a style sheet, an information group and a generator
        R"({\rtf1\adeflang1025\ansi\ansicpg936\uc2\adeff0\deff0\stshfdbch13{\fonttbl{\f0\froman\fcharset0\fprq2 Times New Roman;})"
        R"({\f13\fnil\fcharset134\fprq2{\*\panose 02010600030101010101}\'cb\'ce\'cc\'e5{\*\falt SimSun};}})"
        R"({\colortbl;\red0\green0\blue0;\red128\green0\blue0;}{\stylesheet{\qj \fs21 Normal;}})"
        R"({\info{\title x}{\author y}}{\*\generator Microsoft Word 11;})"
        R"(\pard\plain \qj \fs21\lang1033\langfe2052\loch\af0\hich\af0\dbch\af13 )",
        // LibreOffice: double-byte text in its own font and size
        R"({\rtf1\ansi\deff3\adeflang1025{\fonttbl{\f0\froman\fprq2\fcharset0 Times New Roman;})"
        R"({\f3\fnil\fprq2\fcharset134 Noto Sans CJK SC;}{\f4\fswiss\fprq0\fcharset128 MS Gothic;}})"
        R"({\colortbl;\red0\green0\blue0;\red0\green128\blue0;})"
        R"(\pard\plain \ltrpar\ql\sb0\sa140\dbch\af3\dbch\afs24\alang1081\loch\f0\fs24 )",
        // a bare one
        R"({\rtf1 )",
    };
    static const char* const kPieces[] = {
        R"(\'d6\'d0\'ce\'c4)",  // GBK
        R"(\'95\'32\'82\'36)",  // a character GB18030 writes in four bytes
        "\\par\r\n",
        R"(\par )",
        R"(\line )",
        R"(\tab )",
        R"(\~)",
        R"(\emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote )",
        R"({\b bold}\b0 )",
        R"(\i italic\i0 )",
        R"(\ul under\ulnone )",
        R"(\fs30 big\fs21 )",
        R"(\cf1 red\cf0 )",
        R"(\cf2 blue\cf9 none )",
        R"(\up6 up\up0 )",
        R"(\dn4 down\dn0 )",
        R"(\super 2\nosupersub )",
        R"(\sub 3\nosupersub )",
        R"(\plain )",
        R"(\qc )",
        R"(\qr )",
        R"(\qj )",
        R"(\pard )",
        R"(\u20013?)",
        R"(\uc2\u-30000\'a1\'a2\uc1 )",
        R"(\u55362\'3f\u57271\'3f)",  // a pair as two \u
        R"({\pict\pngblip\picw16\pich16 89504e470d0a1a0a0000000d49484452}ab)",
        R"({\*\shppict{\pict\wmetafile8 0100090000}}{\nonshppict{\pict\dibitmap 28000000}})",
        R"({\*\unknowndest skipped text}x)",
        R"(\v hidden\v0 )",
        R"({\f1 caf\'e9 na\'efve}\f0 )",
        R"({\f4 \'82\'a0}\f0 )",  // Shift-JIS through the font's character set
        R"(\'80\'ff)",            // bytes that start no GBK character
        R"(\'4)",                 // a truncated escape
        R"(\\ \{ \} )",
        R"({\*\bkmkstart a}{\*\bkmkend a})",
        R"(\cell\row )",
        R"(\loch\af0\hich\af0\dbch\af3\afs28\ab 粗\ab0 )",
        R"(\zvoffset-45 off\zvoffset0 )",
        R"({\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}})",
        "plain ASCII words ",
        "{\\b\r\nnested {\\i deeper {\\ul deepest}}}",
    };
    QByteArray s = kHeads[pick(rng, 4)];
    const int n = 1 + pick(rng, 24);
    for (int i = 0; i < n; ++i) s += kPieces[pick(rng, int(std::size(kPieces)))];
    switch (pick(rng, 6)) {
    case 0: break;                     // unbalanced: the document's group never closes
    case 1: s += "}}trailing"; break;  // text after the document's group
    default: s += "\\par }";
    }
    return QString::fromLatin1(s);
}

// RTF whose text holds a surrogate without its pair.
inline QString loneSurrogateRtf(Rng& rng) {
    return (pick(rng, 2) ? u"{\\rtf1 a\\u55362?b}"_qs : u"{\\rtf1 \\u57271?\\par c}"_qs);
}

// Plain text as the program stores typed or imported text, with any line end, and sometimes a
// character a document keeps apart or turns into something else.
inline QString plainText(Rng& rng) {
    static const QString kPieces[] = {u"\r\n"_qs, u"\r"_qs, u"\n"_qs, u"\t"_qs, u"　"_qs, u"  "_qs, u"{\\rtf"_qs};
    static const char16_t kOdd[] = {
        QChar::Nbsp, QChar::LineSeparator, QChar::ParagraphSeparator, 0xFDD0, 0xFFFC, 0x01, 0x7F, 0x85, 0xD842};
    QString s;
    const int n = pick(rng, 8);
    for (int i = 0; i < n; ++i) {
        s += words(rng, 1 + pick(rng, 4));
        if (pick(rng, 2)) s += kPieces[pick(rng, 7)];
        if (pick(rng, 12) == 0) s += QChar(kOdd[pick(rng, int(std::size(kOdd)))]);
    }
    return s;
}

// One stored text of any kind, Null and empty among them.
inline QString anyText(Rng& rng, const QFont& writerFont) {
    switch (pick(rng, 12)) {
    case 0: return QString();
    case 1: return u""_qs;
    case 2:
    case 3:
    case 4: return ownRtf(rng, writerFont);
    case 5:
    case 6:
    case 7: return foreignRtf(rng);
    case 8: return loneSurrogateRtf(rng);
    default: return plainText(rng);
    }
}

}  // namespace StoredTexts
