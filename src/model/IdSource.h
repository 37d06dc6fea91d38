#pragma once

// Random version-4 ids from a generator seeded once from the system: the
// system's own source (QUuid::createUuid()) costs a system call per id, which
// adds up when tens of thousands of records are made at once.
//
// Thread: an instance belongs to one thread; make one per batch of work.

#include <QByteArray>
#include <QRandomGenerator>
#include <QUuid>

#include <array>

namespace quillmere {

class IdSource {
public:
    IdSource()
    {
        std::array<quint32, 4> seed {};
        QRandomGenerator::system()->fillRange(seed.data(), seed.size());
        m_generator = QRandomGenerator(seed.data(), static_cast<qsizetype>(seed.size()));
    }

    QUuid next()
    {
        std::array<quint32, 4> words {};
        m_generator.fillRange(words.data(), words.size());
        QByteArray bytes(reinterpret_cast<const char*>(words.data()), 16);
        bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
        bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
        return QUuid::fromRfc4122(bytes);
    }

private:
    QRandomGenerator m_generator;
};

} // namespace quillmere
