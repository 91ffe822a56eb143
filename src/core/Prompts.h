// Every message box, Yes/No question, input box and file chooser goes through this service.
// The program installs the Qt form (widgets/QtPrompts); tests install ScriptedPrompts, which
// records each prompt and answers from a script.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace Prompts {

enum class Icon { None, Information, Warning, Critical, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Answer { Ok, Cancel, Yes, No, Retry };

class Service {
public:
    virtual ~Service() = default;
    virtual Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) = 0;
    // The typed text, or nothing when the user cancelled.
    virtual std::optional<QString> input(const QString& prompt, const QString& title, const QString& initial) = 0;
    // The same for a password or access code: what is typed is not shown.
    virtual std::optional<QString> inputSecret(const QString& prompt, const QString& title) {
        return input(prompt, title, QString());
    }
    // The chosen path, or an empty text when cancelled. filter: "Text (*.txt);;All (*)".
    virtual QString openFile(const QString& title, const QString& dir, const QString& filter) = 0;
    // The save chooser does not ask about overwriting an existing file: the program's writer
    // (KvoTextRTF::WriteTextFile) asks that itself, once.
    virtual QString saveFile(const QString& title, const QString& path, const QString& filter) = 0;
};

// The service in use; a scripted one that answers Ok/Yes until the program sets its own.
Service& service();
void setService(Service* s);

// The window a prompt belongs to, so that it shows above that window. The widgets layer names
// it (QtPrompts::OwnerWindow); without a finder a prompt has no owner.
using OwnerFinder = QObject* (*)();
void setOwnerFinder(OwnerFinder finder);
QObject* owner();

// Shortcuts used by the program.
Answer message(const QString& text, const QString& title = QString(), Icon icon = Icon::None,
               Buttons buttons = Buttons::Ok);
bool askYesNo(const QString& text, const QString& title = QString(), Icon icon = Icon::Question);
std::optional<QString> input(const QString& prompt, const QString& title = QString(),
                             const QString& initial = QString());
std::optional<QString> inputSecret(const QString& prompt, const QString& title = QString());
QString openFile(const QString& title, const QString& dir = QString(), const QString& filter = QString());
QString saveFile(const QString& title, const QString& path = QString(), const QString& filter = QString());

// The test form: records each prompt and answers the next scripted reply, or a default.
class ScriptedPrompts final : public Service {
public:
    enum class Kind { Message, Input, OpenFile, SaveFile };
    struct Record {
        Kind kind;
        QString text;
        QString title;
        Icon icon;
        Buttons buttons;
        QString path;             // a file chooser's starting folder or proposed path
        QPointer<QObject> owner;  // the window the prompt belongs to (Prompts::owner())
    };

    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& initial) override;
    QString openFile(const QString& title, const QString& dir, const QString& filter) override;
    QString saveFile(const QString& title, const QString& path, const QString& filter) override;

    // Replies are taken in order; without one, a message answers Yes or Ok, an input cancels
    // and a file chooser returns an empty path.
    void answer(Answer a) { m_answers.push_back(a); }
    void type(std::optional<QString> text) { m_inputs.push_back(std::move(text)); }
    void choose(const QString& path) { m_paths.push_back(path); }

    const std::vector<Record>& records() const { return m_records; }
    QStringList texts() const;
    int count() const { return static_cast<int>(m_records.size()); }
    const Record& last() const { return m_records.back(); }
    void clear();

    // Runs while a message is "open", before it is answered: a test acts here as the user or a
    // timer could while the box waits.
    void whileOpen(std::function<void(const Record&)> action) { m_whileOpen = std::move(action); }

private:
    void record(Kind kind, const QString& text, const QString& title, Icon icon, Buttons buttons, const QString& path);

    std::vector<Record> m_records;
    std::function<void(const Record&)> m_whileOpen;
    std::deque<Answer> m_answers;
    std::deque<std::optional<QString>> m_inputs;
    std::deque<QString> m_paths;
};

// Installs a fresh ScriptedPrompts for the life of a scope and restores the previous service.
class ScopedScript {
public:
    ScopedScript();
    ~ScopedScript();
    Q_DISABLE_COPY(ScopedScript)
    ScriptedPrompts* operator->() { return &m_script; }
    ScriptedPrompts& operator*() { return m_script; }

private:
    ScriptedPrompts m_script;
    Service* m_previous;
};

}  // namespace Prompts
