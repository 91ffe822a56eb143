// Writes a QTextDocument as one RTF document.
//
// The result is a complete group from "{\rtf1" to "}" in ASCII: \ansicpg936, a font table
// (every font declared with the GBK character set, names in GBK \'hh escapes), a colour table,
// then each paragraph's runs with \f \fs \cf \b \i \ul \super \sub \up \dn and a "\par" CR LF
// after every paragraph, so the text always ends with "\par" CR LF "}". Characters above ASCII
// are written as \uN with their GBK bytes as the fallback (or "?" when GBK lacks them).
//
// Baseline offsets go out as \upN/\dnN in half-points; an offset that half-points cannot hold
// exactly is followed by \zvoffsetN in twips, which other readers ignore and RtfReader prefers.
//
// What it writes reads back through RtfReader to the same text, one paragraph a line, and the
// same character formatting (sizes to the half-point that RTF can state).
#pragma once

#include "rtf/RtfContent.h"

#include <QString>
#include <QStringView>

class QFont;
class QTextDocument;

namespace RtfWriter {

QString write(const QTextDocument& doc);
// write(doc) appended to out.
void writeTo(QString& out, const QTextDocument& doc);

// The same as write() for the document RtfReader::read makes of an RTF text with the default
// font defaultFont, from what RtfReader::readContent made of that text: no document is laid
// out. May run on several threads at once.
QString write(const RtfContent::Content& content, const QFont& defaultFont);
// write(content, defaultFont) appended to out: a caller that joins many documents writes each
// where it goes.
void writeTo(QString& out, const RtfContent::Content& content, const QFont& defaultFont);

// The same as write() for a document made by QTextDocument::setPlainText(text) with the
// default font font, without making the document: the import turns thousands of plain texts
// into RTF.
QString writePlain(QStringView text, const QFont& font);

// writePlain for many texts in one font: the font's part of the document is worked out once.
// write() may run on several threads at once.
class PlainWriter {
public:
    explicit PlainWriter(const QFont& font);
    QString write(QStringView text) const;
    // write(text) appended to out.
    void writeTo(QString& out, QStringView text) const;

private:
    QString m_head;  // what comes before the first paragraph's text
};

}  // namespace RtfWriter
