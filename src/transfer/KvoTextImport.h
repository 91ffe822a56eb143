// The reader of question text files: splits the text of a file into question blocks and turns
// each block into one question (its text, up to five choices, the answer key, the explanation
// and the type inferred from the content). No database, no window, no message; it never fails:
// a text that it cannot split yields no blocks.
//
// The format: a header block, then question blocks separated by blank lines. A block's first
// line starts the question; sections may follow at the start of later lines: choices from
// "A.", the answer from "答案:", the explanation from "解答:". Full-width forms, "、" after
// digits and choice letters, lower-case choice letters and several other markers are first
// turned into these forms (NormalizeImportMarkers); the type tags "[单选题]" ... are dropped.
#pragma once

#include <QString>
#include <QStringList>

namespace KvoTextImport {

// The most question blocks a file may hold; a text with more is counted, but its blocks are
// not kept (the import refuses it).
inline constexpr int MaxImportBlocks = 1200;
// The count is capped here.
inline constexpr int MaxBlockCount = 999999;

// What the last parsed block gave. Texts use LF line breaks.
struct ParsedQuestionRecord {
    int 性质 = 0;  // Knowledge, TrueFalse, SingleOfFive/Four, MultipleOfFive/Four or FillIn (KvoGeShi)
    QString 问题;
    QString 选A, 选B, 选C, 选D, 选E;
    QString 答案;
    QString 解答;
};

// The text a knowledge item receives as its choice E.
inline const QString KnowledgeText = QStringLiteral("以上知识已经学会了，点击此处学习下一题。");

// Splits a file's text into the caller's own block table and count: entry 0 is the header, 1 to count
// the question blocks, then one empty entry; after a split that found none, or more than
// MaxImportBlocks, two empty entries. True when question blocks were found (also when there are
// more than MaxImportBlocks). Touches nothing else, so a worker splits a file while another
// split runs elsewhere.
bool SplitImportText(const QString& text, QStringList& blocks, int& count);
// The question of one block; prefer2x2 gives four-choice questions the 2x2 types. Touches no
// shared state, so blocks can be parsed on several threads at once.
ParsedQuestionRecord ParseBlock(const QString& block, bool prefer2x2);
// The question text without a leading number such as "12." or "001. ", else unchanged.
QString StripQuestionNumber(const QString& text);
// The letters A to E that occur in the text (any case), each once, in alphabetical order.
QString NormalizeAnswerLetters(const QString& text);
// Trims blanks; tabs and DEL to blanks; full-width blanks to blanks when convert is set; runs
// of blanks to one when collapse is set.
QString NormalizeImportSpaces(const QString& text, bool convert, bool collapse);
// The marker replacements, in their fixed order.
QString NormalizeImportMarkers(const QString& text);

// The parser's state, held by whoever splits and parses (a run, a test) rather than by the module,
// so that two splits never share it: the block table of the last split and the last parsed block.
struct ImportParser {
    // After a split: entry 0 is the header, 1 to ImportBlockCount the question blocks, then one
    // empty entry. After a split that found none, or more than MaxImportBlocks: two empty entries.
    QStringList ImportBlocks = {QString(), QString()};
    int ImportBlockCount = 0;
    ParsedQuestionRecord ParsedQuestion;

    // Fills ImportBlocks and ImportBlockCount from a file's text and clears ParsedQuestion. True
    // when question blocks were found (also when there are more than MaxImportBlocks).
    bool SplitImportText(const QString& text);
    // Fills ParsedQuestion from one block (ParseBlock).
    void ParseImportBlock(const QString& block, bool prefer2x2);
    // ImportBlockCount := n within 0..MaxBlockCount; ImportBlocks := n + 2 empty entries (2 when
    // n is above MaxImportBlocks).
    void ResizeImportBlocks(int n);
    void ClearParsedQuestion();
};

}  // namespace KvoTextImport
