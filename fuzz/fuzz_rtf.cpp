// libFuzzer target of the RTF reader and writer. Any input must read without a crash; what it
// reads as must be written as one ASCII group ending in "\par" CR LF "}" that reads back to
// the same paragraphs and is written again the same; what the reader lays out without a
// document, where it does, must write and show as the document. A broken rule aborts, so
// libFuzzer keeps the input.
#include "rtf/RtfContent.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QByteArrayView>
#include <QGuiApplication>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QStringList paragraphs(const QTextDocument& doc) {
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) out << b.text();
    return out;
}

void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

void check(const QTextDocument& doc) {
    const QString rtf = RtfWriter::write(doc);
    require(rtf.startsWith(u"{\\rtf1"), "starts with {\\rtf1");
    require(rtf.endsWith(u"\\par\r\n}"), "ends with \\par CR LF }");
    for (QChar c : rtf) require(c.unicode() < 0x80, "ASCII only");
    QTextDocument copy;
    RtfReader::read(rtf, copy);
    require(paragraphs(copy) == paragraphs(doc), "reads back to the same paragraphs");
    require(RtfWriter::write(copy) == rtf, "writes the same again");
}

// The text read without a document, where the reader takes it, against the document.
void checkContent(QStringView text, const QTextDocument& doc) {
    RtfContent::Content content;
    if (!RtfReader::readContent(text, content)) return;
    require(RtfWriter::write(content, doc.defaultFont()) == RtfWriter::write(doc), "content writes as the document");
    require(content.plainText() == doc.toPlainText(), "content shows as the document");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);  // fonts need it
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument fromBytes;
    RtfReader::readBytes(bytes, fromBytes);
    check(fromBytes);
    QTextDocument fromText;
    const QString text = QString::fromUtf8(bytes);
    RtfReader::read(text, fromText);
    check(fromText);
    checkContent(text, fromText);
    return 0;
}
