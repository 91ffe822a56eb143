// The import of question files into the current paper and the export of the current paper's
// questions to TXT and RTF files, behind the execute button of FrmDaoRuChu: one module in
// several files, each about one concern.
//   KvoDaoRuChu.h/.cpp        the small operations both runs use (this header): texts as RTF and
//                             as a box shows them, the paper reload, counts, type tags, the
//                             field texts of an exported question
//   KvoDaoRuChuImport.h/.cpp  the import run, in phases
//   KvoDaoRuChuLayout.h/.cpp  a question laid out for an exported file
//   KvoDaoRuChuTable.h/.cpp   the scratch table 导出库: every statement on it
//   KvoDaoRuChuExport.h/.cpp  the export run, in phases
//   KvoDaoRuChuRun.h/.cpp     what the two runs share, below the rest: their pointer, their
//                             door, their messages, and the stored-text helpers
// No widgets: the window's door comes in as a function, the messages go through Prompts on
// the window's thread and through the door's JobProgress from a worker.
#pragma once

#include "core/db/Db.h"
#include "transfer/KvoDaoRuChuRun.h"

#include <QHash>
#include <QString>

#include <functional>

namespace KvoDaoRuChu {

// ---- Text and RTF of the rich-text columns ------------------------------------------------

// The RTF a rich-text box holds for a plain text: one paragraph a line (CR LF, CR or LF), in
// the default font.
QString PlainTextToRtf(const QString& text);
// What a rich-text box shows for a stored text (RTF, or plain text), and its RTF as the box
// writes it.
QString StoredToPlainText(const QString& stored);
QString StoredToRtf(const QString& stored);
// The RTF of a plain text with its closing paragraph mark removed.
QString ConvertToRtfFragment(const QString& text);

// ---- Both runs ------------------------------------------------------------------------------

// Reloads CurrentUser.试卷号 into CurrentPaper; on failure says so ("当前试卷不存在...").
bool ReloadCurrentPaper();

// The longest answer key the column holds.
inline constexpr int MaxAnswerLength = 20;
// The longest plain-text digest (问TXT).
inline constexpr int MaxDigestLength = 255;
// The longest stored text (question, choice, explanation) the program's stores and the server
// take, in characters (the server's text_max_chars).
inline constexpr int MaxStoredTextLength = 1000000;

// ---- Export ---------------------------------------------------------------------------------

// The number a text begins with (blanks skipped), 0 when none: " 20题" 20, "全 部" 0.
double LeadingNumber(const QString& text);
// The single-choice and other counts of a requested total and share (halves to even).
void SplitExportCounts(const QString& countText, const QString& shareText, int& single, int& other);
// The type tag of a question type (" [单选题]" ...), "" for an unknown type.
QString TypeTag(int type);

// What the window's field boxes show for a question row the export loaded, by column name
// (用户号, 表情号, 信誉度, 排序, 发表号, 答题秒数, 修改数, 答题数, 答对数, 得分数, 上传数, 下载数, 虚拟金):
// the value (trimmed, but 发表号 as stored), or for a column without a value (Null; 用户号 and 发表号 also blank)
// "100" for 表情号, "1" for 信誉度, "0" for 排序 and the empty text for the others.
QHash<QString, QString> ExportFieldTexts(const db::Row& row);

}  // namespace KvoDaoRuChu
