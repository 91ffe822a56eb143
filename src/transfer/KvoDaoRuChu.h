// The import of question files into the current paper and the export of the current paper's
// questions to TXT and RTF files: the runs behind the execute button of FrmDaoRuChu, with
// their checks and messages (through Prompts), without widgets.
//
// The import commits each question of a file on its own: a question that fails is reported
// and skipped, the others are kept, and a run that ends early keeps what it saved. The export
// chooses the questions through the scratch table 导出库 and writes its file as the questions are
// laid out, putting it in place only once all of it is written.
#pragma once

#include "core/JobProgress.h"
#include "core/QuestionRecord.h"
#include "core/db/Db.h"
#include "transfer/KvoTextImport.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>

class JobProgress;

namespace KvoDaoRuChu {

// ---- Text and RTF of the rich-text columns ------------------------------------------------

// The RTF a rich-text box holds for a plain text: one paragraph a line (CR LF, CR or LF), in
// the default font.
QString PlainTextToRtf(const QString& text);
// What a rich-text box shows for a stored text (RTF, or plain text), and its RTF as the box
// writes it.
QString StoredToPlainText(const QString& stored);
QString StoredToRtf(const QString& stored);

// ---- Both runs ------------------------------------------------------------------------------

// Shows (true) or hides (false) the busy pointer of a window. A run shows it while it works and
// hides it whenever it asks or tells the user something.
using BusyPointer = std::function<void(bool busy)>;

// Reloads CurrentUser.试卷号 into CurrentPaper; on failure says so ("当前试卷不存在...").
bool ReloadCurrentPaper();

// ---- Import -------------------------------------------------------------------------------

struct ImportOptions {
    bool blankLineFirst = true;      // CheckKongHang: a short question gets a leading line break
    bool keepNumbers = false;        // CheckBianHao: keep the numbers written in the file
    bool withExplanations = true;    // CheckJieDa
    bool prefer2x2 = false;          // CheckGeShi
    QString 位置, 阶段, 类别, 难度;  // the codes every imported question receives
};

// The longest answer key the column holds.
inline constexpr int MaxAnswerLength = 20;
// The longest plain-text digest (问TXT).
inline constexpr int MaxDigestLength = 255;

// The new question of one parsed block, without its number: texts as RTF, the digest, the
// answer, the type and its default seconds and score, the codes of the options, today's dates,
// the current user and paper, and 排序 := order.
QuestionRecord BuildImportedQuestion(const KvoTextImport::ParsedQuestionRecord& parsed, const ImportOptions& options,
                                     int order);

// The question numbers of one import run of user into paper, on the run's connection
// (NewImportQuestionId): the paper's free four-digit numbers from its question count on, as
// NewQuestionNumber proposes them; once the paper's 9999 numbers are used up, unique numbers,
// each after the message that NewQuestionNumber shows for a full paper. A number once given is
// not given again in the run, also when its question failed. Each search is bounded.
class ImportNumbers {
public:
    ImportNumbers(db::Db& db, QString user, QString paper)
        : m_db(db), m_user(std::move(user)), m_paper(std::move(paper)) {}
    // A number no question of 总题库 has; "" when none turns up or a read fails.
    QString next();

private:
    QString unique();
    db::Db& m_db;
    const QString m_user, m_paper;
    int m_sequence = -1;  // the next four-digit number to try; -1 before the first
    bool m_paperFull = false;
    QSet<QString> m_taken;  // the paper's four-digit numbers in use when the run began
};

// What an import run did.
struct ImportResult {
    bool ran = false;  // questions were attempted (the checks passed and the user agreed)
    int blocks = 0;    // question blocks in the file
    int saved = 0;
    int failed = 0;
    QuestionRecord last;  // the last question attempted
};

// How a run does its long parts: the window's long-work door, which runs work on a worker
// thread while the window keeps painting and shows how far it is (text says what is being
// done), and returns when the work has ended. Without a door the work runs on the caller's
// thread.
using LongDoor = std::function<void(const QString& text, const std::function<void(JobProgress&)>& work)>;

// The import of the file at path (trimmed) into CurrentUser.试卷号, with every check and
// message of the run: the paper reload, the right to change the paper, the extension, the
// file's presence, whether the database can be written, the file's readability, the
// confirmation, the 1,200-question limit, a message for each question that fails and the final
// counts. Two parts go through the door: the database's probe, the file read and split and the
// opening of the run's connection (the progress: the file's bytes); then the questions parsed
// and saved (the progress: the file's questions). The messages, also those shown while the
// questions are saved, are shown on the caller's thread, in the run's order. CurrentPaper.总题数
// grows by one with each question saved, and saved (when given) hears the new count then, on
// the caller's thread.
using QuestionSaved = std::function<void(int total)>;
ImportResult RunImport(const QString& path, const ImportOptions& options, const BusyPointer& busy = {},
                       const QuestionSaved& saved = {}, const LongDoor& door = {});

// ---- Export -------------------------------------------------------------------------------

struct ExportOptions {
    bool random = true;                           // CheckKongHang in export mode
    bool numbered = true;                         // CheckBianHao
    bool withExplanations = true;                 // CheckJieDa
    bool withAnswers = true;                      // CheckGeShi
    QString countText = QStringLiteral("100题");  // Combo题数
    QString shareText = QStringLiteral(" 60%");   // Combo比例
};

// Whether the export turns a stored text into what it writes without laying out a document,
// wherever the reader can tell that this gives the same (true, the default); tests turn it off
// to compare the files with those the documents give.
inline std::atomic<bool> DirectStoredTexts{true};

// The number a text begins with (blanks skipped), 0 when none: " 20题" 20, "全 部" 0.
double LeadingNumber(const QString& text);
// The single-choice and other counts of a requested total and share (halves to even).
void SplitExportCounts(const QString& countText, const QString& shareText, int& single, int& other);

// The type tag of a question type (" [单选题]" ...), "" for an unknown type.
QString TypeTag(int type);
// One question laid out for a TXT or an RTF file; any other kind gives "".
QString FormatExportQuestion(const QuestionRecord& q, int position, const QString& kind, const ExportOptions& options);
// The RTF of a plain text with its closing paragraph mark removed.
QString ConvertToRtfFragment(const QString& text);

// What the window's field boxes show for a question row the export loaded, by column name
// (用户号, 表情号, 信誉度, 排序, 发表号, 答题秒数, 修改数, 答题数, 答对数, 得分数, 上传数, 下载数, 虚拟金):
// the value (trimmed, but 发表号 as stored), or for a column without a value (Null; 用户号 and 发表号 also blank)
// "100" for 表情号, "1" for 信誉度, "0" for 排序 and the empty text for the others.
QHash<QString, QString> ExportFieldTexts(const db::Row& row);

// The last question an export loaded, as the window shows it.
struct ExportedQuestion {
    QuestionRecord question;
    QHash<QString, QString> fields;  // ExportFieldTexts of its row
};

// 导出库 emptied; the chosen questions copied into it (at most count, in the where's order).
bool ClearExportTable(db::Db& db, QString* error = nullptr);
bool FillExportTable(db::Db& db, const db::Clause& selection, int count, QString* error = nullptr);

// The export of the paper's questions to path, with its confirmation and messages. True once
// the text is complete and handed to the file's writer, whether or not the file was written;
// false when the user declines, a question cannot be read or a database step fails. last, when
// given, receives the last question exported. The confirmation is asked on the caller's thread;
// the rest runs through the door (the questions done of the chosen ones as its progress), its
// messages and the overwrite question shown on the caller's thread, in the order of the run.
bool ExportPaperQuestions(const QString& paper, const QString& path, const ExportOptions& options,
                          ExportedQuestion* last = nullptr, int* exported = nullptr, const BusyPointer& busy = {},
                          const LongDoor& door = {});

}  // namespace KvoDaoRuChu
