/*
 * Implements the small helpers that the import and export runs share. Plain and stored texts
 * become RTF, or the text a rich-text box shows, through one scratch document and RtfWriter. The
 * current paper is reloaded, with a message when that fails. The export's count and share texts
 * are parsed into two counts. A loaded question row becomes the texts of the window's field boxes.
 */
#include "transfer/KvoDaoRuChu.h"

#include "core/KvoGeShi.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoTextRTF.h"
#include "core/Prompts.h"
#include "rtf/RtfWriter.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace KvoDaoRuChu {

// ---- Text and RTF ---------------------------------------------------------------------------

QString PlainTextToRtf(const QString& text) { return RtfWriter::writePlain(text, QGuiApplication::font()); }

QString StoredToPlainText(const QString& stored) { return PlainOf(ScratchDocument(), stored); }

// Loads the stored text into the scratch document and writes that document back out, so the RTF is
// whatever the document holds after loading, whether the input was RTF or plain text.
QString StoredToRtf(const QString& stored) {
    QTextDocument& doc = ScratchDocument();
    LoadStored(doc, stored);
    return RtfWriter::write(doc);
}

QString ConvertToRtfFragment(const QString& text) { return KvoTextRTF::TrimRtfFragment(PlainTextToRtf(text)); }

// ---- Both runs ------------------------------------------------------------------------------

bool ReloadCurrentPaper() {
    // The paper is looked up by the user's 试卷号; the message's first text is the body and the
    // second is the title.
    if (KvoLocal::LoadCurrentPaper(KvoMain::CurrentUser.试卷号)) return true;
    Prompts::message(QStringLiteral("当前试卷不存在，用户参数设置异常！"), QStringLiteral("当前试卷错误！"));
    return false;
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

// Worked example: count "25" and share "50" give 12.5, which rounds to 12 single and 13 other. A
// count below 1, including a non-number, means 999999. A share above 100 clamps single to n and
// other to 0.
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
    // trim is false here, so 发表号 keeps its stored blanks.
    put(u"发表号", {}, true, false);
    for (const char16_t* column :
         {u"答题秒数", u"修改数", u"答题数", u"答对数", u"得分数", u"上传数", u"下载数", u"虚拟金"})
        put(column, {}, false);
    return out;
}

}  // namespace KvoDaoRuChu
