// The import of a question text file into the current paper, in phases whose values pass from
// one to the next in the phases' own structs (the file's blocks among them: no module state, so
// two runs could overlap): on the window's thread the checks of the paper, the right and the
// file; through the door the read (the database's probe, the file read and split, the run's
// connection opened, the paper's numbers read); on the window's thread the status and
// confirmation messages; through the door the save, the questions committed in batches, each
// question under a savepoint of its own (a failure said through the door, the running count
// through its progress report, a batch at a time); on the window's thread the final message. A
// question that fails is reported and skipped, the others are kept, and a run that ends early (a
// stop, a database that cannot be written any more, the end of the program) keeps every batch it
// committed, with the paper's stored counts over them.
#pragma once

#include "core/QuestionRecord.h"
#include "transfer/KvoDaoRuChu.h"
#include "transfer/KvoTextImport.h"

#include <QString>

#include <functional>

namespace KvoDaoRuChu {

struct ImportOptions {
    bool blankLineFirst = true;      // CheckKongHang: a short question gets a leading line break
    bool keepNumbers = false;        // CheckBianHao: keep the numbers written in the file
    bool withExplanations = true;    // CheckJieDa
    bool prefer2x2 = false;          // CheckGeShi
    QString 位置, 阶段, 类别, 难度;  // the codes every imported question receives
};

// The new question of one parsed block, without its number: texts as RTF, the digest, the
// answer, the type and its default seconds and score, the codes of the options, today's dates,
// the current user and paper, and 排序 := order.
QuestionRecord BuildImportedQuestion(const KvoTextImport::ParsedQuestionRecord& parsed, const ImportOptions& options,
                                     int order);

// What an import run did.
struct ImportResult {
    bool ran = false;      // questions were attempted (the checks passed and the user agreed)
    bool stopped = false;  // the user stopped the run: the questions after the last one done were not attempted
    int blocks = 0;        // question blocks in the file
    int saved = 0;
    int failed = 0;
    QuestionRecord last;  // the last question attempted
};

// The import of the file at path (trimmed) into CurrentUser.试卷号, with every check and
// message of the run: the paper reload, the right to change the paper, the extension, the
// file's presence, whether the database can be written, the file's readability, the
// confirmation, the 1,200-question limit, a message for each question that fails and the final
// counts. The read and the save go through the door (their progress: the file's bytes, then the
// file's questions). A paper that holds more questions than its stored count (an import cut
// short by the end of the program) is recounted before its questions are numbered.
// CurrentPaper.总题数 grows with each committed batch of questions, and saved (when given) hears the
// new count then, on the caller's thread.
using QuestionSaved = std::function<void(int total)>;
ImportResult RunImport(const QString& path, const ImportOptions& options, const BusyPointer& busy = {},
                       const QuestionSaved& saved = {}, const LongDoor& door = {});

// Tests: the most questions a batch of the save holds (200 by default; 0 or less: the default).
// A batch is committed sooner once it has been open a quarter of a second by the program's clock.
void SetImportBatchQuestions(int questions);

}  // namespace KvoDaoRuChu
