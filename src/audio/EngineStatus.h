#pragma once

// The outcome of an engine operation that can fail: success, or a message for
// the user saying what went wrong (opening the file, or the sound output).

#include <QString>

#include <utility>

namespace quillmere {

class [[nodiscard]] EngineStatus {
public:
    static EngineStatus success() { return EngineStatus(); }
    static EngineStatus failure(QString message) { return EngineStatus(std::move(message)); }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString& errorMessage() const { return m_message; }

private:
    EngineStatus() = default;
    explicit EngineStatus(QString message)
        : m_failed(true)
        , m_message(std::move(message))
    {
    }

    bool m_failed = false;
    QString m_message;
};

} // namespace quillmere
