#include "transfer/KvoDaoRuChuRun.h"

#include "rtf/RtfReader.h"

#include <QGuiApplication>
#include <QTextDocument>

namespace KvoDaoRuChu {

namespace {

// The text with each line ended by CR LF: a line ends at a line feed and at a paragraph
// separator, and with crEndsLine also at a CR alone (CR LF then ends one line). A text without a
// line end is its own answer.
QString crLfLines(const QString& text, bool crEndsLine) {
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    const auto crLf = [&](qsizetype i) { return crEndsLine && s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n'; };
    const auto ends = [&](char16_t u) {
        return u == u'\n' || u == QChar::ParagraphSeparator || (crEndsLine && u == u'\r');
    };
    // Each line end but CR LF takes one unit more.
    qsizetype added = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (crLf(i))
            ++i;
        else if (ends(s[i]))
            ++added;
    }
    if (added == 0) return text;
    QString out(n + added, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        if (!ends(s[i])) {
            *d++ = s[i];
            continue;
        }
        if (crLf(i)) ++i;
        *d++ = u'\r';
        *d++ = u'\n';
    }
    return out;
}

}  // namespace

// ---- Stored texts ---------------------------------------------------------------------------

QTextDocument& ScratchDocument() {
    static QTextDocument* doc = [] {
        auto* d = new QTextDocument;
        d->setUndoRedoEnabled(false);
        return d;
    }();
    doc->setDefaultFont(QGuiApplication::font());
    return *doc;
}

void LoadStored(QTextDocument& doc, const QString& stored) {
    if (RtfReader::isRtf(stored))
        RtfReader::read(stored, doc);
    else
        doc.setPlainText(stored);
}

QString WithCrLf(const QString& text) { return crLfLines(text, false); }

QString PlainOfPlainText(const QString& stored) { return crLfLines(stored, true); }

QString PlainOf(QTextDocument& doc, const QString& stored) {
    if (!RtfReader::isRtf(stored)) return PlainOfPlainText(stored);
    LoadStored(doc, stored);
    return WithCrLf(doc.toPlainText());
}

// ---- Runs -----------------------------------------------------------------------------------

void Say(BusyScope& pointer, const QString& text, const QString& title, Prompts::Icon icon) {
    const bool was = pointer.on();
    pointer.set(false);
    Prompts::message(text, title, icon);
    pointer.set(was);
}

bool Ask(BusyScope& pointer, const QString& text, const QString& title) {
    const bool was = pointer.on();
    pointer.set(false);
    const bool yes = Prompts::askYesNo(text, title);
    pointer.set(was);
    return yes;
}

void RunPhase(const LongDoor& door, BusyScope& pointer, const QString& text,
              const std::function<void(JobProgress&)>& work) {
    if (door) {
        door(text, work);
        return;
    }
    pointer.set(true);
    JobProgress here;
    here.showMessagesHere([&pointer](const JobProgress::Show& show) {
        pointer.set(false);
        const Prompts::Answer answer = show();
        pointer.set(true);
        return answer;
    });
    work(here);
    pointer.set(false);
}

}  // namespace KvoDaoRuChu
