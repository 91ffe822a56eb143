// What the RTF reader lays out, without a QTextDocument: the paragraphs of a document, each
// with its alignment and its runs of text, every run in one character format as the reader
// resolves it. RtfReader::readContent fills it and RtfWriter::write(content, font) writes it,
// so that a stored text can be turned into the RTF a rich box writes of it, and into the text
// the box shows, without laying out a document (the export does this for every text).
#pragma once

#include <QColor>
#include <QString>

#include <vector>

namespace RtfContent {

// A run's character format as the reader gives it to a document: the font and size only when
// the RTF states them, the other properties always.
struct Format {
    QString family;      // "" for the document's default font
    int halfPoints = 0;  // 0 for the default font's size
    QRgb rgb = 0;        // the colour, when hasColor
    bool hasColor = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    quint8 vAlign = 0;  // 0 normal, 1 superscript, 2 subscript
    int offset = 0;     // baseline offset in twips, positive up
    bool operator==(const Format&) const = default;
};

// Qt's alignment of a paragraph as the reader sets it.
enum Align : quint8 { AlignLeftPara, AlignCenterPara, AlignRightPara, AlignJustifyPara };

struct Run {
    qsizetype start = 0, length = 0;  // in Content::text
    int format = 0;                   // in Content::formats
};

struct Paragraph {
    qsizetype start = 0, end = 0;  // its text in Content::text
    int firstRun = 0, runs = 0;
    Align align = AlignLeftPara;
    int emptyFormat = -1;  // an empty paragraph's format (what sets its height); -1 none given
};

struct Content {
    QString text;  // the runs' text, one after the other
    std::vector<Format> formats;
    std::vector<Run> runs;
    std::vector<Paragraph> paragraphs;

    // Emptied for reuse, keeping what was allocated.
    void clear();
    // What QTextDocument::toPlainText gives for the document: the paragraphs joined by "\n",
    // a line separator as "\n", a no-break space as a blank.
    QString plainText() const;
};

}  // namespace RtfContent
