// Text and file helpers shared by the rich-text boxes, the import, the export and the RTF
// header tool: whole text files read and written as GB18030, file-name extensions, the
// collapsing of blanks and line feeds, the plain-text cleaning of the TXT export, the
// cleaning of RTF pieces before they are joined, and the character-code lists.
//
// Texts are UTF-16; a character means one UTF-16 unit. Trimming removes blanks (U+0020) only.
#pragma once

#include "core/Prompts.h"

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

namespace KvoTextRTF {

// The font of question texts as they are written: what the question editor gives typed text
// and what imported questions are stored in. 宋体 (with the CJK fonts that stand in for it
// where it is not installed), 10.5 points.
QFont QuestionTextFont();

// The text without tabs, line feeds, carriage returns, full-width spaces and spaces, so a
// caller can see whether a box holds anything.
QString StripWhitespace(const QString& text);
// Whether a box's plain text counts as empty: without those characters it sorts at or below
// the character of code 8.
bool IsEmptyText(const QString& plainText);

// "　" + character + "=" + its code, for every character: the GBK code as a signed 16-bit
// number (lead byte x 256 + trail byte, so Chinese characters are negative; 63, the code of
// "?", for a character GBK lacks), or the UTF-16 code read as a signed 16-bit number.
QString DumpAnsiCodes(const QString& text);
QString DumpUnicodeCodes(const QString& text);

// The upper-cased text after the last "." of the trimmed path; "" when there is none, when
// the "." ends the path or the path has fewer than 2 characters.
QString GetFileExtension(const QString& path);

// The largest text file the program reads: far more than a question file of 1,200 questions.
inline constexpr qint64 MaxTextFileBytes = 16 * 1024 * 1024;

// Reads a whole text file: GB18030 (which holds GBK), or UTF-8 when the file begins with the
// UTF-8 byte order mark. CR LF, LF CR, a lone CR and a lone LF each end a line; the result holds
// every line followed by CR LF. An empty file gives the empty text.
// A file that is missing, unreadable, larger than MaxTextFileBytes, holds a NUL or a byte
// sequence that does not decode gives the empty text and, in error, why (with the line).
// Never a part of a file as if it were all of it.
QString ReadTextFile(const QString& path, QString* error = nullptr);
// The decoding and line-end step of ReadTextFile on bytes already read.
QString DecodeTextFile(const QByteArray& bytes, QString* error = nullptr);

// Writes text and one CR LF to path as GB18030, through a temporary file renamed over the
// target, so a failure leaves an old file whole. An empty path: false, nothing shown. An
// existing file is overwritten only when the user answers Yes to the overwrite question.
// A failure to write shows its message (with the reason) and gives false.
bool WriteTextFile(const QString& text, const QString& path);

// The GB18030 bytes of a text; false (badIndex at the unit) for a lone surrogate, the only
// UTF-16 content GB18030 cannot hold.
bool EncodeGb18030(const QString& text, QByteArray& out, int* badIndex = nullptr);

// A piece of a TextFileWriter's text encoded ahead, on any thread (a pool lays out and encodes
// the export's questions at once): its GB18030 bytes and line feeds. A piece that cannot be
// encoded on its own (it holds a surrogate without its pair, or ends in the first half of a
// pair) keeps its text instead. The writer takes it exactly as it takes the text.
class EncodedPiece {
public:
    EncodedPiece() = default;
    explicit EncodedPiece(QString text);

private:
    friend class TextFileWriter;
    QByteArray m_bytes;
    qint64 m_lines = 0;
    QString m_text;  // null when encoded
};

// WriteTextFile for a text made piece by piece (a whole paper's export, tens of megabytes): each
// piece is encoded as it comes and written through a QSaveFile, so the text is never held whole,
// neither as text nor as bytes. commit() then asks, tells and answers exactly as WriteTextFile
// does for the whole text, in the same order (the overwrite question first, then a character
// GB18030 cannot hold, then a failure to write), and only then puts the file in place. A writer
// that is not committed leaves nothing behind. Used on one thread; prompt, when given, shows
// each message instead of Prompts::message (a worker asks through the window's thread).
class TextFileWriter {
public:
    explicit TextFileWriter(const QString& path);
    ~TextFileWriter();
    Q_DISABLE_COPY(TextFileWriter)

    void append(QStringView text);
    void append(const EncodedPiece& piece);
    using Prompt = std::function<Prompts::Answer(const QString& text, const QString& title, Prompts::Buttons buttons)>;
    // Appends the closing CR LF and puts the file in place; false as WriteTextFile.
    bool commit(const Prompt& prompt = {});

    // Whether a file could be written at path now (its folder takes a new file and a file there
    // may be replaced), checked before the text is made: false after the message a failure to
    // write shows, with the reason. Writes nothing; an existing file is left as it is.
    static bool CanWrite(const QString& path, const Prompt& prompt = {});

private:
    struct State;
    std::unique_ptr<State> m;
};

// Two blanks to one until none is left.
QString CollapseSpaces(const QString& text);
// LF LF to LF until none is left.
QString CollapseLineFeeds(const QString& text);
// Three units in a row to two until none is left (unit not empty).
QString CollapseTriples(const QString& text, const QString& unit);
// The plain-text cleaning of every text of a TXT export: no tab, no full-width blank, no run
// of blanks, no blank at a line end, no empty line, no line break at either end, CR LF breaks.
QString NormalizeExportText(const QString& text);
// The RTF of a short label with its closing paragraph mark removed ("" under 4 characters).
QString TrimRtfFragment(const QString& rtf);
// Runs of empty paragraphs shortened ("" under 4 characters).
QString CompactRtfParagraphs(const QString& rtf);

// Whether every "{" of an RTF text has its "}" and no "}" comes before its "{" (escaped
// braces \{ and \} do not count): a piece that breaks this breaks every document it joins.
bool RtfBracesBalanced(QStringView rtf);

}  // namespace KvoTextRTF
