/*
 * Sends every prompt through one replaceable Service. When none is set, a built-in ScriptedPrompts
 * records each prompt with its owner and answers from queued answers, inputs and paths.
 * ScopedScript installs its own script for its lifetime and then restores the one before it.
 */
#include "core/Prompts.h"

#include <utility>

namespace Prompts {

namespace {
ScriptedPrompts g_default;
Service* g_service = nullptr;
OwnerFinder g_ownerFinder = nullptr;
}  // namespace

// With no service set, the built-in script answers, so prompts never need a window.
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
    // The QPointer becomes null if the owner is destroyed, so a record never points at a deleted
    // object.
    m_records.push_back({kind, text, title, icon, buttons, path, QPointer<QObject>(owner())});
}

Answer ScriptedPrompts::message(const QString& text, const QString& title, Icon icon, Buttons buttons) {
    record(Kind::Message, text, title, icon, buttons, QString());
    // The action is taken out while it runs, so prompts it shows itself do not run it again. It is
    // put back only if the action set no new one.
    if (m_whileOpen) {
        // The action may show prompts of its own: those do not run it again.
        auto action = std::exchange(m_whileOpen, nullptr);
        // The record is copied before the action runs, because the action's own prompts add
        // records.
        const Record shown = m_records.back();
        action(shown);
        if (!m_whileOpen) m_whileOpen = std::move(action);
    }
    if (!m_answers.empty()) {
        const Answer a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    // With no queued answer, YesNo buttons answer Yes, so askYesNo returns true; RetryCancel
    // answers Cancel, and every other set answers Ok.
    switch (buttons) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return Answer::Yes;
    case Buttons::RetryCancel: return Answer::Cancel;
    default: return Answer::Ok;
    }
}

std::optional<QString> ScriptedPrompts::input(const QString& prompt, const QString& title, const QString&) {
    record(Kind::Input, prompt, title, Icon::None, Buttons::OkCancel, QString());
    // An empty queue and a queued nullopt both return nullopt; only a queued value is returned as
    // typed text.
    if (m_inputs.empty()) return std::nullopt;
    const bool typed = m_inputs.front().has_value();
    const QString text = typed ? *m_inputs.front() : QString();
    m_inputs.pop_front();
    if (!typed) return std::nullopt;
    return text;
}

QString ScriptedPrompts::openFile(const QString& title, const QString& dir, const QString&) {
    record(Kind::OpenFile, QString(), title, Icon::None, Buttons::OkCancel, dir);
    // openFile and saveFile draw from the one path queue in call order, and both return an empty
    // path once it is used up.
    if (m_paths.empty()) return {};
    QString p = m_paths.front();
    m_paths.pop_front();
    return p;
}

QString ScriptedPrompts::saveFile(const QString& title, const QString& path, const QString&) {
    record(Kind::SaveFile, QString(), title, Icon::None, Buttons::OkCancel, path);
    if (m_paths.empty()) return {};
    QString p = m_paths.front();
    m_paths.pop_front();
    return p;
}

QStringList ScriptedPrompts::texts() const {
    QStringList out;
    for (const auto& r : m_records) out << r.text;
    return out;
}

void ScriptedPrompts::clear() {
    m_records.clear();
    // Clearing also drops the pending action, so a later message does not run it.
    m_whileOpen = nullptr;
    m_answers.clear();
    m_inputs.clear();
    m_paths.clear();
}

// The previous service may be null; restoring it then brings back the built-in script, and nested
// scopes restore in reverse order.
ScopedScript::ScopedScript() : m_previous(g_service) { setService(&m_script); }
ScopedScript::~ScopedScript() { setService(m_previous); }

}  // namespace Prompts
