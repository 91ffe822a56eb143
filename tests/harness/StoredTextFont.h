// The font in which a stored rich text draws its first character: its RTF read into a
// document whose own default font is unlike any the program writes, so what the RTF leaves
// unsaid does not pass for what it says. (Header only: for test programs that link the RTF
// reader.)
#pragma once

#include "rtf/RtfReader.h"

#include <QFont>
#include <QTextCursor>
#include <QTextDocument>

inline QFont StoredTextFont(const QString& rtf) {
    QTextDocument doc;
    QFont unlike(QStringLiteral("DejaVu Sans Mono"));
    unlike.setPointSizeF(31);
    doc.setDefaultFont(unlike);
    RtfReader::read(rtf, doc);
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::NextCharacter);
    return cursor.charFormat().font().resolve(doc.defaultFont());
}
