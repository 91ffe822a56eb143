// The export of a paper's questions to a TXT or RTF file, in phases: on the window's thread the
// confirmation and the check that the file can be written; then through the door the choice of
// the questions in the scratch table 导出库, their reading and layout on the program's pool and
// the file written as they come (the overwrite question asked through the door); back on the
// window's thread the run's messages and what the window shows of the last question.
#pragma once

#include "core/QuestionRecord.h"
#include "transfer/KvoDaoRuChu.h"
#include "transfer/KvoDaoRuChuLayout.h"

#include <QHash>
#include <QString>

namespace KvoDaoRuChu {

// The last question an export loaded, as the window shows it.
struct ExportedQuestion {
    QuestionRecord question;
    QHash<QString, QString> fields;  // ExportFieldTexts of its row
};

// The export of the paper's questions to path, with its confirmation and messages. True once
// the text is complete and handed to the file's writer, whether or not the file was written;
// false when the user declines, the file cannot be written (checked before any work), a question
// cannot be read, a database step fails or the user stops the run (导出库 then keeps the chosen
// rows and no file is written). last, when given, receives the last question exported. The
// long part runs through the door (the questions done of the chosen ones as its progress), the
// overwrite question asked through it; the run's other messages come once it has ended.
bool ExportPaperQuestions(const QString& paper, const QString& path, const ExportOptions& options,
                          ExportedQuestion* last = nullptr, int* exported = nullptr, const BusyPointer& busy = {},
                          const LongDoor& door = {});

}  // namespace KvoDaoRuChu
