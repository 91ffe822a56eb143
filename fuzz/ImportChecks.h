// The promises of the question file reader, checked by its fuzzer and by the test that replays
// the fuzzer's corpus: each function gives the broken rule, or nullptr when all hold.
#pragma once

#include "core/KvoTextRTF.h"
#include "transfer/KvoTextImport.h"

#include <QByteArray>
#include <QString>

namespace ImportChecks {

inline bool orderedLetters(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] < u'A' || s[i] > u'E') return false;
        if (i > 0 && s[i - 1] >= s[i]) return false;
    }
    return true;
}

// The parser's ParsedQuestion after a parse with the given flag.
inline const char* brokenParseRule(const KvoTextImport::ImportParser& parser, bool prefer2x2) {
    using namespace KvoTextImport;
    const ParsedQuestionRecord& q = parser.ParsedQuestion;
    const int t = q.性质;
    if (!(t == 0 || t == 1 || t == 2 || t == 3 || t == 8 || t == 9 || t == 14)) return "known type";
    if (!prefer2x2 && (t == 3 || t == 9)) return "2x2 types only when preferred";
    for (const QString* f : {&q.问题, &q.选A, &q.选B, &q.选C, &q.选D, &q.选E, &q.答案, &q.解答})
        if (f->contains(u'\r')) return "no carriage return";
    if (t >= 1 && t <= 9 && !orderedLetters(q.答案)) return "choice answers are ordered letters";
    if ((t == 2 || t == 3) && q.答案.size() > 1) return "single choice has one letter at most";
    if ((t == 8 || t == 9) && q.答案.size() < 2) return "multiple choice has two letters or more";
    if (t == 0 && q.问题.size() >= 2 && (q.答案 != u"E" || q.选E != KnowledgeText)) return "knowledge item";
    return nullptr;
}

// Decodes the bytes as a file, splits the text (and the bytes read as UTF-8) and parses every
// block both ways.
inline const char* brokenRule(const QByteArray& bytes) {
    using namespace KvoTextImport;
    QString error;
    const QString decoded = KvoTextRTF::DecodeTextFile(bytes, &error);
    if (!decoded.isEmpty() && !error.isEmpty()) return "a refused file gives no text";
    ImportParser p;
    const QStringList& ImportBlocks = p.ImportBlocks;
    const int& ImportBlockCount = p.ImportBlockCount;
    for (const QString& text : {decoded, QString::fromUtf8(bytes)}) {
        const bool found = p.SplitImportText(text);
        if (ImportBlockCount < 0 || ImportBlockCount > MaxBlockCount) return "count within bounds";
        if (found != (ImportBlockCount > 0)) return "found means blocks";
        const qsizetype kept = ImportBlockCount > MaxImportBlocks ? 2 : ImportBlockCount + 2;
        if (ImportBlocks.size() != kept) return "table size";
        if (ImportBlockCount > MaxImportBlocks) continue;
        for (int i = 1; i <= ImportBlockCount; ++i) {
            if (ImportBlocks[i].contains(u'\r')) return "blocks hold LF line ends only";
            if (ImportBlocks[i].contains(u"\n\n")) return "blocks hold no empty line";
            for (const bool prefer : {false, true}) {
                p.ParseImportBlock(ImportBlocks[i], prefer);
                if (const char* broken = brokenParseRule(p, prefer)) return broken;
            }
            if (StripQuestionNumber(p.ParsedQuestion.问题).size() > p.ParsedQuestion.问题.size())
                return "stripping never adds";
        }
    }
    return nullptr;
}

}  // namespace ImportChecks
