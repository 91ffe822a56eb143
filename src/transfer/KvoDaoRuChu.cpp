#include "transfer/KvoDaoRuChu.h"

#include "core/KvoGeShi.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoTextRTF.h"
#include "core/Prompts.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "transfer/KvoDaoRuChuRun.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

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

// ---- Text and RTF ---------------------------------------------------------------------------

QString PlainTextToRtf(const QString& text) { return RtfWriter::writePlain(text, QGuiApplication::font()); }

QString StoredToPlainText(const QString& stored) { return PlainOf(ScratchDocument(), stored); }

QString StoredToRtf(const QString& stored) {
    QTextDocument& doc = ScratchDocument();
    LoadStored(doc, stored);
    return RtfWriter::write(doc);
}

QString ConvertToRtfFragment(const QString& text) { return KvoTextRTF::TrimRtfFragment(PlainTextToRtf(text)); }

// ---- Both runs ------------------------------------------------------------------------------

bool ReloadCurrentPaper() {
    if (KvoLocal::LoadCurrentPaper(KvoMain::CurrentUser.试卷号)) return true;
    Prompts::message(QStringLiteral("当前试卷不存在，用户参数设置异常！"), QStringLiteral("当前试卷错误！"));
    return false;
}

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

// ---- Export ---------------------------------------------------------------------------------

double LeadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    qsizetype j = i;
    if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) ++j;
    bool dot = false;
    while (j < text.size() && ((text[j] >= u'0' && text[j] <= u'9') || (text[j] == u'.' && !dot))) {
        if (text[j] == u'.') dot = true;
        ++j;
    }
    bool ok = false;
    const double v = text.mid(i, j - i).toDouble(&ok);
    return ok ? v : 0.0;
}

void SplitExportCounts(const QString& countText, const QString& shareText, int& single, int& other) {
    double n = std::nearbyint(LeadingNumber(countText));
    if (n < 1) n = 999999;
    const double r = LeadingNumber(shareText);
    const double s = std::nearbyint(n * r / 100.0);  // the default rounding: halves to even
    single = static_cast<int>(std::clamp(s, 0.0, n));
    other = static_cast<int>(std::clamp(n - s, 0.0, n));
}

QString TypeTag(int type) {
    if (type == KvoGeShi::Knowledge) return QStringLiteral(" [知识题]");
    if (type == KvoGeShi::TrueFalse) return QStringLiteral(" [判断题]");
    if (KvoGeShi::IsSingleChoice(type)) return QStringLiteral(" [单选题]");
    if (KvoGeShi::IsMultipleChoice(type)) return QStringLiteral(" [多选题]");
    if (type == KvoGeShi::FillIn) return QStringLiteral(" [填空题]");
    if (type == KvoGeShi::WorkedProblem) return QStringLiteral(" [解答题]");
    return {};
}

QHash<QString, QString> ExportFieldTexts(const db::Row& row) {
    QHash<QString, QString> out;
    // A value is shown when it is set (not Null) and, where asked, above blank: it sorts after
    // a single blank, so it is neither empty nor one blank nor led by a control character.
    const auto put = [&](const char16_t* column, const QString& byDefault, bool needsAboveBlank, bool trim = true) {
        const QString name = QString::fromUtf16(column);
        const db::Value& v = row.value(name);
        const QString text = v.toString();
        const bool shown = !v.isNull() && (!needsAboveBlank || !KvoJiaMiStr::IsBlank(text));
        out.insert(name, !shown ? byDefault : trim ? KvoJiaMiStr::TrimSpaces(text) : text);
    };
    put(u"用户号", {}, true);
    put(u"表情号", QStringLiteral("100"), false);
    put(u"信誉度", QStringLiteral("1"), false);
    put(u"排序", QStringLiteral("0"), false);
    put(u"发表号", {}, true, false);
    for (const char16_t* column :
         {u"答题秒数", u"修改数", u"答题数", u"答对数", u"得分数", u"上传数", u"下载数", u"虚拟金"})
        put(column, {}, false);
    return out;
}

}  // namespace KvoDaoRuChu
