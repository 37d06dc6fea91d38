#pragma once

// One typed value of the user defaults: a flag, a number, a text, a list, a
// dictionary (text keys) or a byte blob. Values are immutable and cheap to
// copy (lists, dictionaries and blobs are shared), so a snapshot of the store
// can be handed to the writer thread without copying its contents.
//
// A deferred value stands for a large value whose conversion is left to the
// reader: the store's writer thread converts it when it writes the file, and
// a read on the main thread converts it on demand. Its source must be
// immutable and safe to read from any thread.
//
// The file form is JSON: flags, numbers, texts, arrays and objects map one to
// one; a byte blob is the object {"$bytes": "<base64>"}, and a dictionary key
// that starts with "$" is written with one more "$", so no dictionary is ever
// read back as a blob.
//
// Thread: any; a value may be read from several threads at once.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

namespace quillmere {

class DefaultsValue {
public:
    enum class Type { Null, Bool, Number, Text, List, Dictionary, Bytes };

    using List = QList<DefaultsValue>;
    using Dictionary = QHash<QString, DefaultsValue>;

    // Produces a value when it is read or written; see the header comment.
    class Source {
    public:
        virtual ~Source() = default;
        virtual DefaultsValue materialize() const = 0;
    };

    DefaultsValue() = default; // Null: nothing stored

    static DefaultsValue boolean(bool value);
    static DefaultsValue number(double value);
    static DefaultsValue text(QString value);
    static DefaultsValue list(List values);
    static DefaultsValue dictionary(Dictionary values);
    static DefaultsValue bytes(QByteArray value);
    static DefaultsValue deferred(std::shared_ptr<const Source> source);

    // Convenience forms of lists.
    static DefaultsValue textList(const QStringList& texts);
    static DefaultsValue numberList(const QList<double>& numbers);

    // A deferred value is converted first; every other value is returned as it is.
    DefaultsValue resolved() const;
    bool isDeferred() const { return std::holds_alternative<SourcePtr>(m_data); }
    // A list or a dictionary held as such (not deferred); converts nothing.
    bool isContainer() const
    {
        return std::holds_alternative<ListPtr>(m_data) || std::holds_alternative<DictionaryPtr>(m_data);
    }

    Type type() const;
    bool isNull() const { return type() == Type::Null; }

    // Each gives a value only when the stored type is the one asked for.
    std::optional<bool> toBool() const;
    std::optional<double> toNumber() const;
    // A number with no fractional part that fits a 64-bit integer.
    std::optional<qint64> toInteger() const;
    std::optional<QString> toText() const;
    std::optional<QByteArray> toBytes() const;
    // Empty when the value is not a list (or not a dictionary); check type() to tell.
    List toList() const;
    Dictionary toDictionary() const;

    // A list whose every element is a text, or a number: else nothing.
    std::optional<QStringList> toTextList() const;
    std::optional<QList<double>> toNumberList() const;

    // Numbers compare by value; deferred values by what they materialize.
    friend bool operator==(const DefaultsValue& a, const DefaultsValue& b);

    // The file form (DefaultsJson): compact JSON text in UTF-8.
    QByteArray toJson() const;

private:
    using ListPtr = std::shared_ptr<const List>;
    using DictionaryPtr = std::shared_ptr<const Dictionary>;
    using SourcePtr = std::shared_ptr<const Source>;

    template <typename T> const T* get() const { return std::get_if<T>(&m_data); }

    std::variant<std::monostate, bool, double, QString, ListPtr, DictionaryPtr, QByteArray, SourcePtr> m_data;

    friend class DefaultsJsonWriter;
};

} // namespace quillmere
