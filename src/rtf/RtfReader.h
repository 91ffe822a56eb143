// Reads RTF documents into a QTextDocument.
//
// Understood: groups and destinations (ignorable {\*...} groups, pictures, objects, headers,
// style sheets and other non-text destinations are skipped, unknown control words ignored),
// \ansi \ansicpg \deff, the font table with character sets (\'hh bytes decode through the
// font's code page; GBK as GB18030), the colour table, \'hh, \ucN and \uN with their fallback
// skipped, \b \i \ul \ulnone \f \fs \cf \up \dn \super \sub \nosupersub \plain \pard \ql \qc
// \qr \qj \par \line \tab and the escaped \\ \{ \}. Each \par ends a paragraph; a final empty
// paragraph after the last \par is not kept, so "x\par" is one paragraph.
//
// Any input is read in one linear pass: unbalanced braces, truncated escapes and huge numbers
// end up as whatever text could be read, never as an error.
#pragma once

#include "rtf/RtfContent.h"

#include <QByteArrayView>
#include <QStringView>

class QTextCursor;
class QTextDocument;

namespace RtfReader {

// Whether a text is an RTF document: it begins with "{\rtf".
bool isRtf(QStringView text);

// Replaces the document's content with the RTF's. The undo stack is not touched; the caller
// decides whether the load is undoable.
void read(QStringView rtf, QTextDocument& doc);

// The same for the bytes of an RTF file: bytes above 127 outside escapes are code-page bytes.
void readBytes(QByteArrayView rtf, QTextDocument& doc);

// What read() would lay out in an empty document, into content instead, without a document.
// True when content holds all of it; false when the text holds something a document might keep
// otherwise (a surrogate without its pair in its run), for which the caller reads into a
// document. The sizes are those the RTF states: the document's default font fills in the rest.
bool readContent(QStringView rtf, RtfContent::Content& content);

// Inserts the RTF's content at the cursor (replacing its selection), leaving the cursor after it.
void insert(QStringView rtf, QTextCursor& cursor);

}  // namespace RtfReader
