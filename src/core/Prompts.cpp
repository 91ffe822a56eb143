#include "core/Prompts.h"

#include <utility>

namespace Prompts {

namespace {
ScriptedPrompts g_default;
Service* g_service = nullptr;
OwnerFinder g_ownerFinder = nullptr;
}  // namespace

Service& service() { return g_service ? *g_service : g_default; }
void setService(Service* s) { g_service = s; }

void setOwnerFinder(OwnerFinder finder) { g_ownerFinder = finder; }
QObject* owner() { return g_ownerFinder ? g_ownerFinder() : nullptr; }

Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) {
    return service().message(text, title, icon, buttons);
}

bool askYesNo(const QString& text, const QString& title, Icon icon) {
    return service().message(text, title, icon, Buttons::YesNo) == Answer::Yes;
}

std::optional<QString> input(const QString& prompt, const QString& title, const QString& initial) {
    return service().input(prompt, title, initial);
}

std::optional<QString> inputSecret(const QString& prompt, const QString& title) {
    return service().inputSecret(prompt, title);
}

QString openFile(const QString& title, const QString& dir, const QString& filter) {
    return service().openFile(title, dir, filter);
}

QString saveFile(const QString& title, const QString& path, const QString& filter) {
    return service().saveFile(title, path, filter);
}

void ScriptedPrompts::record(Kind kind, const QString& text, const QString& title, Icon icon, Buttons buttons,
                             const QString& path) {
    records_.push_back({kind, text, title, icon, buttons, path, QPointer<QObject>(owner())});
}

Answer ScriptedPrompts::message(const QString& text, const QString& title, Icon icon, Buttons buttons) {
    record(Kind::Message, text, title, icon, buttons, QString());
    if (whileOpen_) {
        // The action may show prompts of its own: those do not run it again.
        auto action = std::exchange(whileOpen_, nullptr);
        const Record shown = records_.back();
        action(shown);
        if (!whileOpen_) whileOpen_ = std::move(action);
    }
    if (!answers_.empty()) {
        const Answer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    switch (buttons) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return Answer::Yes;
    case Buttons::RetryCancel: return Answer::Cancel;
    default: return Answer::Ok;
    }
}

std::optional<QString> ScriptedPrompts::input(const QString& prompt, const QString& title, const QString&) {
    record(Kind::Input, prompt, title, Icon::None, Buttons::OkCancel, QString());
    if (inputs_.empty()) return std::nullopt;
    const bool typed = inputs_.front().has_value();
    const QString text = typed ? *inputs_.front() : QString();
    inputs_.pop_front();
    if (!typed) return std::nullopt;
    return text;
}

QString ScriptedPrompts::openFile(const QString& title, const QString& dir, const QString&) {
    record(Kind::OpenFile, QString(), title, Icon::None, Buttons::OkCancel, dir);
    if (paths_.empty()) return {};
    QString p = paths_.front();
    paths_.pop_front();
    return p;
}

QString ScriptedPrompts::saveFile(const QString& title, const QString& path, const QString&) {
    record(Kind::SaveFile, QString(), title, Icon::None, Buttons::OkCancel, path);
    if (paths_.empty()) return {};
    QString p = paths_.front();
    paths_.pop_front();
    return p;
}

QStringList ScriptedPrompts::texts() const {
    QStringList out;
    for (const auto& r : records_) out << r.text;
    return out;
}

void ScriptedPrompts::clear() {
    records_.clear();
    whileOpen_ = nullptr;
    answers_.clear();
    inputs_.clear();
    paths_.clear();
}

ScopedScript::ScopedScript() : previous_(g_service) { setService(&script_); }
ScopedScript::~ScopedScript() { setService(previous_); }

}  // namespace Prompts
